// glacelog-cli's progress line: drawn on stderr only when it is a terminal,
// and erased before the command's own output and at the end, so that what the
// terminal finally shows is what a pipe gets.
#include "LogFixture.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using gl::test::at;
using gl::test::LogFolder;
using gl::test::Row;

namespace {

struct TerminalRun {
    int status = -1;
    QByteArray bytes; // stdout and stderr as the terminal received them
};

// Runs glacelog-cli with stdout and stderr on a pseudo-terminal of 80 columns.
TerminalRun runOnTerminal(const QStringList &args)
{
    QList<QByteArray> owned{QByteArrayLiteral(GLACELOG_CLI)};
    for (const QString &a : args) owned << a.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    winsize ws{};
    ws.ws_row = 24;
    ws.ws_col = 80;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    TerminalRun r;
    if (pid < 0) return r;
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) r.bytes.append(buf, n);
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The lines a terminal shows once `bytes` are drawn: a carriage return moves
// to the line's start, ESC [K erases to its end, characters overwrite.
QStringList shownLines(const QByteArray &bytes)
{
    QStringList lines;
    QByteArray line;
    qsizetype column = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines << QString::fromUtf8(line);
            line.clear();
            column = 0;
        } else if (c == '\x1b' && bytes.mid(i, 3) == "\x1b[K") {
            line.truncate(column);
            i += 2;
        } else {
            if (column < line.size()) line[column] = c;
            else line.append(c);
            ++column;
        }
    }
    lines << QString::fromUtf8(line); // what is left on the last line: nothing when it ended clean
    return lines;
}

} // namespace

class TestCliProgress : public QObject {
    Q_OBJECT
private slots:
    void init();
    void terminalAndPipe_data();
    void terminalAndPipe();

private:
    std::unique_ptr<LogFolder> folder;
};

void TestCliProgress::init()
{
    folder = std::make_unique<LogFolder>();
    folder->makeFolder(QStringLiteral("cab1"));
    folder->makeFolder(QStringLiteral("cab2"));
    for (const QString &cabinet : {QStringLiteral("cab1"), QStringLiteral("cab2")})
        for (int f = 1; f <= 3; ++f)
            folder->write(QStringLiteral("%1/logdb%2.db").arg(cabinet).arg(f),
                          {Row{at(2024, 3, f, 8), {{"TS1", 4.5}}}, Row{at(2024, 3, f, 9), {{"TS1", 5.0}}}});
}

void TestCliProgress::terminalAndPipe_data()
{
    QTest::addColumn<QStringList>("args");     // %1 is the folder of the cabinets
    QTest::addColumn<QStringList>("progress"); // texts the progress line must have shown
    QTest::newRow("summary: the folder's files")
        << QStringList{"summary", "%1/cab1"} << QStringList{"loading ", "cab1: file 3 of 3"};
    QTest::newRow("export: the folder, then the workbook")
        << QStringList{"export", "%1/cab1", "%1/out.xlsx"}
        << QStringList{"cab1: file 3 of 3", "out.xlsx: assembling the workbook"};
    QTest::newRow("fleet: cabinets done of all")
        << QStringList{"fleet", "%1", "--jsonl", "--jobs", "1", "--to", "2024-03-04"}
        << QStringList{"fleet: 1 of 2 cabinets", "fleet: 2 of 2 cabinets"};
    QTest::newRow("an error erases the line first")
        << QStringList{"export", "%1/cab1", "%1/missing/out.xlsx"} << QStringList{"cab1: file 3 of 3"};
}

void TestCliProgress::terminalAndPipe()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, progress);
    for (QString &a : args) a.replace(QStringLiteral("%1"), folder->path());

    const TerminalRun t = runOnTerminal(args);
    for (const QString &p : progress) QVERIFY2(t.bytes.contains(p.toUtf8()), t.bytes.constData());

    // On a pipe: no progress at all, stdout and stderr as they always were.
    const gl::test::ProgramRun piped = gl::test::runProgram(QStringLiteral(GLACELOG_CLI), args);
    QCOMPARE(t.status, piped.status);
    for (const QString &p : progress) QVERIFY2(!piped.err.contains(p.toUtf8()), piped.err.constData());
    QVERIFY(!piped.err.contains('\r'));

    // The terminal shows what the pipes carry, line for line, and nothing
    // after (but the age of a fleet's last reading, counted from the clock).
    static const QRegularExpression age(QStringLiteral("\"last_reading_age_s\": \\d+"));
    QStringList shown = shownLines(t.bytes).replaceInStrings(age, QStringLiteral("AGE"));
    QStringList expected =
        QString::fromUtf8(piped.out + piped.err).split(QLatin1Char('\n')).replaceInStrings(age, QStringLiteral("AGE"));
    QCOMPARE(shown, expected);
}

QTEST_GUILESS_MAIN(TestCliProgress)
#include "test_cli_progress.moc"
