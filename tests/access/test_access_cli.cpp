// glacelog-cli access-code: the code from a pipe or typed twice on a
// terminal without echo; only its hash reaches the settings file. A code set
// already is replaced only after the current one, or with --force; both are
// logged.
#include "AccessCodes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <csignal>
#include <poll.h>
#include <termios.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using gl::views::AccessLevel;

namespace {

struct Run {
    int status = -1;        // exit status; -1 when killed by a signal
    QByteArray output;      // everything the command wrote (stdout and stderr)
    bool echoAfter = false; // the terminal echoes again once the command has ended
};

const QByteArray kInterrupt = "<Ctrl-C>"; // in place of a typed line: the user interrupts

// Reads from the terminal into `seen` until `until` shows up in what this
// call read, or the child closes the terminal.
void readUntil(int fd, QByteArray &seen, const QByteArray &until)
{
    char buf[512];
    const qsizetype from = seen.size();
    while (until.isEmpty() || seen.indexOf(until, from) < 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) break; // a hung child must not hang the test run
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, n);
    }
}

} // namespace

class TestAccessCli : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> config;

    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), config->path());
        return e;
    }
    // The command with standard input from a pipe.
    Run piped(const QStringList &args, const QByteArray &input) const
    {
        QProcess p;
        p.setProcessEnvironment(env());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(GLACELOG_CLI), QStringList{QStringLiteral("access-code")} + args);
        if (!p.waitForStarted()) return {};
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
    }
    // The command on a terminal, answering each prompt with the next line
    // (or interrupting it).
    Run onTerminal(const QStringList &args, const QList<QByteArray> &lines) const
    {
        int master = -1;
        const QByteArray configPath = config->path().toLocal8Bit();
        const QByteArray cli = GLACELOG_CLI;
        std::vector<QByteArray> argBytes{cli, "access-code"};
        for (const QString &a : args) argBytes.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (auto &a : argBytes) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            setenv("XDG_CONFIG_HOME", configPath.constData(), 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        Run r;
        if (pid < 0) return r;
        for (const QByteArray &line : lines) {
            readUntil(master, r.output, QByteArrayLiteral(": "));
            if (line == kInterrupt) {
                kill(pid, SIGINT);
                break;
            }
            const QByteArray l = line + '\n';
            if (write(master, l.constData(), size_t(l.size())) < 0) break;
            r.output += "<typed>"; // marks where input went; an echo would show after it
            readUntil(master, r.output, QByteArrayLiteral("\n"));
        }
        readUntil(master, r.output, {});
        int st = 0;
        waitpid(pid, &st, 0);
        termios t{};
        r.echoAfter = tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO);
        close(master);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }
    QByteArray settingsBytes() const
    {
        QFile f(config->filePath(QStringLiteral("Glacelog/Glacelog.ini")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init();
    void fromPipe_data();
    void fromPipe();
    void ifUnsetKeepsExistingCode();
    void terminalAsksTwiceWithoutEcho();
    void terminalCodesThatDiffer();
    void interruptedPromptRestoresEcho();
    void badCommandLine();
    void replacing_data();
    void replacing();
    void nothingWrittenIntoTheSettingsFolder_data();
    void nothingWrittenIntoTheSettingsFolder();
};

void TestAccessCli::init()
{
    config = std::make_unique<QTemporaryDir>();
    // This process reads the same file the command writes.
    qputenv("XDG_CONFIG_HOME", config->path().toLocal8Bit());
}

void TestAccessCli::fromPipe_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("level");
    QTest::newRow("admin") << "admin" << QByteArray("Tr0v4-2026\n") << "Tr0v4-2026" << int(AccessLevel::Administrator);
    QTest::newRow("manager, CRLF") << "manager" << QByteArray("g3st-2026\r\n") << "g3st-2026"
                                   << int(AccessLevel::Manager);
    QTest::newRow("no line end, inner blank")
        << "manager" << QByteArray("a b c d e") << "a b c d e" << int(AccessLevel::Manager);
    QTest::newRow("only the first line") << "admin" << QByteArray("one-line\ntwo-line\n") << "one-line"
                                         << int(AccessLevel::Administrator);
}

void TestAccessCli::fromPipe()
{
    QFETCH(QString, who);
    QFETCH(QByteArray, input);
    QFETCH(QString, code);
    QFETCH(int, level);
    const Run r = piped({who}, input);
    QCOMPARE(r.status, 0);
    QVERIFY2(!r.output.contains(code.toUtf8()), r.output.constData()); // nothing secret printed
    const QByteArray file = settingsBytes();
    QVERIFY(file.contains("$argon2id$"));
    QVERIFY(!file.contains(code.toUtf8()));
    QVERIFY(gl::views::accessCodeMatches(AccessLevel(level), code));
    const AccessLevel other =
        AccessLevel(level) == AccessLevel::Manager ? AccessLevel::Administrator : AccessLevel::Manager;
    QVERIFY(!gl::views::accessCodeConfigured(other));
}

void TestAccessCli::ifUnsetKeepsExistingCode()
{
    QCOMPARE(piped({"admin", "--if-unset"}, "first-code\n").status, 0);
    QCOMPARE(piped({"admin", "--if-unset"}, "second-code\n").status, 0);
    QVERIFY(gl::views::accessCodeMatches(AccessLevel::Administrator, QStringLiteral("first-code")));
    QVERIFY(!gl::views::accessCodeMatches(AccessLevel::Administrator, QStringLiteral("second-code")));
    // Without the option it replaces the code, given the current one first.
    QCOMPARE(piped({"admin"}, "first-code\nsecond-code\n").status, 0);
    QVERIFY(gl::views::accessCodeMatches(AccessLevel::Administrator, QStringLiteral("second-code")));
    // A settings file that is not clean is no unset code: left as it is.
    QFile f(config->filePath(QStringLiteral("Glacelog/Glacelog.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("%PDF-1.4\n[General]\nAdminAccessCode=x\n");
    f.close();
    const Run kept = piped({"manager", "--if-unset"}, "demo-manager\n");
    QCOMPARE(kept.status, 0);
    QVERIFY2(kept.output.contains("holds no access codes") && kept.output.contains("left unchanged"),
             kept.output.constData());
    QCOMPARE(settingsBytes(), QByteArray("%PDF-1.4\n[General]\nAdminAccessCode=x\n"));
    QVERIFY(QFile::remove(f.fileName()));
    // Nothing on the pipe stores nothing.
    QCOMPARE(piped({"manager"}, "").status, 1);
    QVERIFY(!gl::views::accessCodeConfigured(AccessLevel::Manager));
    QCOMPARE(piped({"manager"}, "\n").status, 1);
    QVERIFY(!gl::views::accessCodeConfigured(AccessLevel::Manager));
}

void TestAccessCli::terminalAsksTwiceWithoutEcho()
{
    const Run r = onTerminal({"manager"}, {"Qx7!Qx7!", "Qx7!Qx7!"});
    QCOMPARE(r.status, 0);
    QVERIFY2(!r.output.contains("Qx7"), r.output.constData()); // no echo, nothing printed
    QCOMPARE(r.output.count("<typed>"), 2);
    QVERIFY(gl::views::accessCodeMatches(AccessLevel::Manager, QStringLiteral("Qx7!Qx7!")));
    QVERIFY(!settingsBytes().contains("Qx7"));
}

void TestAccessCli::terminalCodesThatDiffer()
{
    const Run r = onTerminal({"admin"}, {"k1ZZk1ZZ", "k2YYk2YY"});
    QCOMPARE(r.status, 1);
    QVERIFY(r.output.contains("differ"));
    QVERIFY(!r.output.contains("k1ZZ") && !r.output.contains("k2YY"));
    QVERIFY(!gl::views::accessCodeConfigured(AccessLevel::Administrator));
}

void TestAccessCli::interruptedPromptRestoresEcho()
{
    const Run r = onTerminal({"admin"}, {"half", kInterrupt});
    QCOMPARE(r.status, -1); // ended by the signal
    QVERIFY(r.echoAfter);
    QVERIFY(!gl::views::accessCodeConfigured(AccessLevel::Administrator));
}

void TestAccessCli::badCommandLine()
{
    QCOMPARE(piped({}, "x\n").status, 2);
    QCOMPARE(piped({"root"}, "x\n").status, 2);
    QCOMPARE(piped({"admin", "manager"}, "x\n").status, 2);
    QVERIFY(settingsBytes().isEmpty());
}

void TestAccessCli::replacing_data()
{
    // The code set before is "old-code-1"; `args` and `input` replace it (or not).
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("codeAfter");
    QTest::addColumn<QString>("logged"); // the last line of the access log, past its time
    QTest::newRow("current code given") << QStringList{"admin"} << QByteArray("old-code-1\nnew-code-2\n")
                                        << "new-code-2"
                                        << "cli\tadministrator\tcode replaced";
    QTest::newRow("wrong current code") << QStringList{"admin"} << QByteArray("guessing\nnew-code-2\n") << "old-code-1"
                                        << "cli\tadministrator\trefused";
    QTest::newRow("new code alone") << QStringList{"admin"} << QByteArray("new-code-2\n") << "old-code-1"
                                    << "cli\tadministrator\trefused";
    QTest::newRow("forced") << QStringList{"admin", "--force"} << QByteArray("new-code-2\n") << "new-code-2"
                            << "cli\tadministrator\tcode replaced with --force, without the old code";
    QTest::newRow("new code too short") << QStringList{"admin", "--force"} << QByteArray("short\n") << "old-code-1"
                                        << "cli\tadministrator\tcode set";
    QTest::newRow("the other level's code")
        << QStringList{"manager"} << QByteArray("old-code-1\nnew-code-2\n") << "old-code-1"
        << "cli\tmanager\tcode set";
}

void TestAccessCli::replacing()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QString, codeAfter);
    QFETCH(QString, logged);
    QCOMPARE(piped({"admin"}, "old-code-1\n").status, 0);
    const Run r = piped(args, input);
    QCOMPARE(r.status, codeAfter == u"old-code-1" && args[0] == u"admin" ? 1 : 0);
    QVERIFY(!r.output.contains("old-code-1") && !r.output.contains("new-code-2"));
    QVERIFY(gl::views::accessCodeMatches(AccessLevel::Administrator, codeAfter));
    const QStringList log = gl::views::accessLogText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.last().section(QLatin1Char('\t'), 1), logged);
}

void TestAccessCli::nothingWrittenIntoTheSettingsFolder_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::newRow("export") << "export"
                            << "Glacelog.xlsx";
    QTest::newRow("report") << "report"
                            << "Glacelog.pdf";
}

void TestAccessCli::nothingWrittenIntoTheSettingsFolder()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    QTemporaryDir work;
    const auto run = [&](const QStringList &args) {
        QProcess p;
        p.setProcessEnvironment(env());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(GLACELOG_CLI), args);
        p.waitForFinished(120000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAll()));
    };
    QCOMPARE(run({QStringLiteral("demo"), work.path()}).first, 0);
    const QString folder = config->filePath(QStringLiteral("Glacelog"));
    QVERIFY(QDir().mkpath(folder));
    const auto [status, said] = run({command, work.filePath(QStringLiteral("logs")), folder + QLatin1Char('/') + file});
    QCOMPARE(status, 1);
    QVERIFY2(said.contains(QLatin1String("cartella delle impostazioni")), qPrintable(said));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestAccessCli)
#include "test_access_cli.moc"
