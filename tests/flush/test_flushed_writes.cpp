// What the program writes for the user reaches the disk before its name does:
// the temporary file is flushed before the rename over the target, and the
// folder after it, so a power cut leaves the old file or the whole new one.
// Seen from outside, in the system calls of the real commands.
#include "DemoLogs.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace gl;

class TestFlushedWrites : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void flushedAroundTheRename_data();
    void flushedAroundTheRename();

private:
    QTemporaryDir dir_;
};

void TestFlushedWrites::initTestCase() { devicelog::writeDemoLogs(dir_.filePath(QStringLiteral("logs"))); }

void TestFlushedWrites::flushedAroundTheRename_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("target");
    QTest::newRow("export of the readings") << QStringList{"export", "LOGS", "OUT"} << "readings.xlsx";
    QTest::newRow("export of the daily extremes") << QStringList{"export", "LOGS", "OUT", "--daily"} << "daily.xlsx";
    QTest::newRow("report") << QStringList{"report", "LOGS", "OUT"} << "report.pdf";
}

void TestFlushedWrites::flushedAroundTheRename()
{
    QFETCH(QStringList, args);
    QFETCH(QString, target);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) QSKIP("strace is not installed (scripts/install-deps installs it)");
    for (QString &a : args) {
        if (a == u"LOGS") a = dir_.filePath(QStringLiteral("logs"));
        if (a == u"OUT") a = dir_.filePath(target);
    }
    const test::ProgramRun run =
        test::runProgram(strace, QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                                             QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2")} +
                                     QStringList{QStringLiteral(GLACELOG_CLI)} + args);
    const QString trace = QString::fromUtf8(run.err);
    QVERIFY2(run.status == 0, qPrintable(trace.right(2000)));
    // renameat(<private folder>, "content.tmp", <target's folder>, "<target>") = 0
    const QRegularExpression renamed(QStringLiteral("renameat2?\\((\\d+), \"[^\"]+\", (\\d+), \"%1\"[^)]*\\) += 0")
                                         .arg(QRegularExpression::escape(target)));
    const QRegularExpressionMatch m = renamed.match(trace);
    QVERIFY2(m.hasMatch(), qPrintable(trace.right(2000)));
    const QString before = trace.left(m.capturedStart()), after = trace.mid(m.capturedEnd());
    QVERIFY2(QRegularExpression(QStringLiteral("f(data)?sync\\(\\d+\\) += 0")).match(before).hasMatch(),
             "the temporary file was not flushed before the rename");
    QVERIFY2(QRegularExpression(QStringLiteral("fsync\\(%1\\) += 0").arg(m.captured(2))).match(after).hasMatch(),
             "the folder was not flushed after the rename");
}

QTEST_GUILESS_MAIN(TestFlushedWrites)
#include "test_flushed_writes.moc"
