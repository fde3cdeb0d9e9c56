// glacelog-cli access-code admin|manager [--if-unset] [--force]: stores the
// hash of a new access code for the administrator or the manager view.
//
// On a terminal the code is asked twice without echo; otherwise one line is
// read from standard input (so a script can feed it). A code that is set
// already is replaced only by whoever gives it first (on a terminal asked
// without echo, otherwise the line before the new code), as a try that waits
// and is logged like one in the window; --force replaces it without, and the
// log says so. Nothing secret is ever printed, and only the hash reaches the
// settings file.
#include "AccessCodes.h"
#include "Command.h"
#include "Errors.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using gl::views::AccessLevel;

// One line of standard input without its line end; false at end of input.
bool readLine(std::string &line)
{
    if (!std::getline(std::cin, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The terminal settings while echo is off, for the signal handler: an
// interrupted prompt must not leave the user's terminal without echo.
termios g_savedTerminal{};

extern "C" void restoreTerminalAndDie(int sig)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal); // async-signal-safe
    signal(sig, SIG_DFL);
    raise(sig);
}

// Asks on the terminal with echo switched off, and switches it back on.
// Echo goes off before the prompt shows, so nothing typed after the prompt
// can be echoed or thrown away.
QString askHidden(const QString &prompt)
{
    const bool haveTerm = tcgetattr(STDIN_FILENO, &g_savedTerminal) == 0;
    using Handler = void (*)(int);
    Handler oldInt = nullptr, oldTerm = nullptr, oldHup = nullptr;
    if (haveTerm) {
        oldInt = signal(SIGINT, restoreTerminalAndDie);
        oldTerm = signal(SIGTERM, restoreTerminalAndDie);
        oldHup = signal(SIGHUP, restoreTerminalAndDie);
        termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL; // the Enter still moves to the next line
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    gl::cli::err() << prompt;
    gl::cli::err().flush();
    std::string line;
    const bool got = readLine(line);
    if (haveTerm) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
        signal(SIGINT, oldInt);
        signal(SIGTERM, oldTerm);
        signal(SIGHUP, oldHup);
    }
    if (!got) throw gl::UserError(QStringLiteral("No access code given"));
    return QString::fromStdString(line);
}

// The code as typed on the terminal, or the next line of standard input.
QString readCode(const QString &prompt)
{
    if (isatty(STDIN_FILENO)) return askHidden(prompt);
    std::string line;
    if (!readLine(line)) throw gl::UserError(QStringLiteral("No access code given on standard input"));
    return QString::fromStdString(line);
}

// The code set now, asked and tried as the window tries one: after wrong
// codes the try waits first.
void checkCurrentCode(AccessLevel level, const QString &who)
{
    const QString current = readCode(QStringLiteral("Current %1 access code: ").arg(who));
    const std::chrono::milliseconds wait = gl::views::accessWaitRemaining();
    if (wait.count() > 0) {
        gl::cli::err() << "waiting " << (wait.count() + 999) / 1000 << " s after wrong codes\n";
        gl::cli::err().flush();
        std::this_thread::sleep_for(wait);
    }
    if (gl::views::tryAccessCode(current, QStringLiteral("cli"), level) != level)
        throw gl::UserError(QStringLiteral("The current %1 access code is not that; nothing was stored (--force "
                                           "replaces it without, and the access log records that)")
                                .arg(who));
}

int run(const QStringList &args)
{
    QStringList rest = args;
    const bool ifUnset = rest.removeAll(QStringLiteral("--if-unset")) > 0;
    const bool force = rest.removeAll(QStringLiteral("--force")) > 0;
    if (rest.size() != 1) throw gl::cli::UsageError();
    AccessLevel level;
    QString who;
    if (rest[0] == QLatin1String("admin")) {
        level = AccessLevel::Administrator;
        who = QStringLiteral("administrator");
    } else if (rest[0] == QLatin1String("manager")) {
        level = AccessLevel::Manager;
        who = QStringLiteral("manager");
    } else {
        throw gl::cli::UsageError();
    }
    const QString setting = gl::views::accessCodeSetting(level);
    const QString problem = gl::views::accessSettingsProblem();
    if (!problem.isEmpty()) gl::cli::err() << problem << "\n";
    const bool replacing = gl::views::accessCodeConfigured(level);
    if (ifUnset && replacing) {
        gl::cli::out() << setting << " is already set in " << gl::views::accessSettingsFile() << "; left unchanged\n";
        return 0;
    }
    // A file that is not clean holds no codes, but it is no unset code either:
    // whatever made it so, a known code (a demo one) must not take its place.
    if (ifUnset && !problem.isEmpty()) {
        gl::cli::out() << gl::views::accessSettingsFile() << " is not a clean settings file; left unchanged\n";
        return 0;
    }

    if (replacing && !force) checkCurrentCode(level, who);
    const QString code = readCode(QStringLiteral("New %1 access code (at least %2 characters): ")
                                      .arg(who)
                                      .arg(gl::views::kMinimumAccessCodeLength));
    if (isatty(STDIN_FILENO) && readCode(QStringLiteral("Type it again: ")) != code)
        throw gl::UserError(QStringLiteral("The two codes differ; nothing was stored"));
    gl::views::storeAccessCode(level, code);
    gl::views::logAccessCodeChange(level, QStringLiteral("cli"), replacing, force);
    gl::cli::out() << "Stored the hash of the " << who << " access code as " << setting << " in "
                   << gl::views::accessSettingsFile() << "\n";
    return 0;
}

const gl::cli::CliRegistrar
    reg({QStringLiteral("access-code"),
         QStringLiteral("access-code admin|manager [--if-unset] [--force]   (reads the current code, "
                        "unless --force, then the new one)"),
         &run});

} // namespace
