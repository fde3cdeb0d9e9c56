// glacelog-cli: the subsystems of Glacelog without windows.
#include "Command.h"
#include "Errors.h"
#include "NativeName.h"
#include "PluginPaths.h"
#include "ProcessSignals.h"
#include "ProgressLine.h"

#include <QCoreApplication>
#include <QIODevice>
#include <cerrno>
#include <cstdio>
#include <cstring>
#ifdef Q_OS_WIN
#include <io.h>
// The Windows C runtime spells these with a leading underscore; the macros let forStdout use one
// spelling on both platforms.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace gl::cli {

// Finds the command named by the first argument, runs it and turns its outcome into an exit
// status. Commands enter the list through static CliRegistrar objects, before main looks them up.
// The list is a local static, built on first use, so registering works whatever order the files'
// statics are initialized in. Output shares stdout between a text stream and stdio, so the
// functions here flush the first before using the second.
static QList<CliCommand> &registry()
{
    static QList<CliCommand> r;
    return r;
}

CliRegistrar::CliRegistrar(CliCommand c) { registry().append(std::move(c)); }
const QList<CliCommand> &commands() { return registry(); }

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// A code of 0 means stdio gave no reason; then the text stream's device is asked, and a general
// text is the last resort.
static QString outputError(int code)
{
    // What out() met is in its file's error text; what stdio met, in errno.
    QString reason = code ? QString::fromLocal8Bit(std::strerror(code)) : QString();
    if (reason.isEmpty() && out().status() != QTextStream::Ok && out().device()) reason = out().device()->errorString();
    return QStringLiteral("cannot write the output: %1").arg(reason.isEmpty() ? QStringLiteral("write error") : reason);
}

void writeOut(const char *data, size_t size)
{
    clearProgress();
    out().flush();
    if (out().status() != QTextStream::Ok) throw UserError(outputError(0));
    errno = 0;
    if (std::fwrite(data, 1, size, stdout) != size) throw UserError(outputError(errno));
}

// Everything a command printed, flushed: a write that failed on the way (the
// stream remembers it) or in the last flush makes the command fail.
static void flushOutput()
{
    out().flush();
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    // Saved at once, before later calls can change it.
    const int code = errno;
    // ferror also finds an earlier fwrite that failed unchecked. In that case fflush may succeed
    // and its errno says nothing, so 0 is passed.
    if (!flushed || std::ferror(stdout) || out().status() != QTextStream::Ok)
        throw UserError(outputError(flushed ? 0 : code));
}

QString forStdout(const QString &text)
{
    // Tested once per run. Piped or redirected output keeps the text unchanged.
    static const bool terminal = isatty(fileno(stdout));
    return terminal ? escapeControls(text) : text;
}

// Qt reads an argument that is not UTF-8 with U+FFFD in place of its odd
// bytes, and no file or folder of that name is then found: say what is wrong
// rather than "no such folder".
static void requireUtf8Arguments(int argc, char **argv)
{
    for (int i = 2; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (!isUtf8(a))
            throw UserError(QStringLiteral("%1: the name is not valid UTF-8 text, which glacelog-cli cannot open; "
                                           "rename it")
                                .arg(shownName(nameFromBytes(a))));
    }
}

static int usage()
{
    err() << "usage: glacelog-cli COMMAND [ARGS]\n";
    QList<CliCommand> cmds = commands();
    // Sorts a copy by name, as the registration order across files is not fixed.
    std::sort(cmds.begin(), cmds.end(), [](const CliCommand &a, const CliCommand &b) { return a.name < b.name; });
    for (const auto &c : cmds) err() << "  glacelog-cli " << c.usage << "\n";
    err().flush();
    return 2;
}

} // namespace gl::cli

int main(int argc, char **argv)
{
    gl::ignoreFileSizeSignal();
    using namespace gl::cli;
    gl::ProgramFolderOutOfPluginPaths pluginPaths; // site folders are written beside the executable
    QCoreApplication app(argc, argv);
    pluginPaths.applicationCreated();
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    const QString name = args.takeFirst();
    for (const CliCommand &c : commands()) {
        if (c.name != name) continue;
        try {
            requireUtf8Arguments(argc, argv);
            const int rc = c.run(args);
            clearProgress();
            flushOutput();
            return rc;
        } catch (const UsageError &e) {
            clearProgress();
            out().flush();
            if (!e.reason.isEmpty()) err() << "glacelog-cli: " << escapeControls(e.reason) << "\n";
            err() << "usage: glacelog-cli " << c.usage << "\n";
            err().flush();
            return 2;
        } catch (const std::exception &e) {
            clearProgress();
            out().flush();
            // One line whatever the message quotes (a value, a file name).
            err() << "glacelog-cli: " << escapeControls(gl::errorText(e)) << "\n";
            err().flush();
            return 1;
        }
    }
    return usage();
}
