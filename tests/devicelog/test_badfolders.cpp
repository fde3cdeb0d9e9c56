// glacelog-cli over a corpus of bad device folders, made at test time: each
// ends with exit 1 and one line on stderr naming the file (or folder), and
// not one byte of the folder changes. Then the output side: a command whose
// output cannot be written fails, whatever it printed.
#include "LogFixture.h"
#include "TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using gl::test::at;
using gl::test::LogFolder;
using gl::test::Row;

namespace {

const QString kCli = QStringLiteral(GLACELOG_CLI);

QMap<QString, QByteArray> hashes(const QString &folder)
{
    QMap<QString, QByteArray> h;
    for (const QFileInfo &fi :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        h.insert(fi.fileName(), fi.isFile() ? gl::test::fileHash(fi.filePath()) : QByteArray("not a file"));
    return h;
}

QList<Row> manyReadings(int n)
{
    QList<Row> rows;
    for (int i = 0; i < n; ++i)
        rows << Row{at(2024, 2, 1) + i / 2880.0, {{"prod_code", QStringLiteral("GL-%1").arg(i)}}};
    return rows;
}

} // namespace

class TestBadFolders : public QObject {
    Q_OBJECT
private slots:
    void corpus_data();
    void corpus();
    void ordinaryNullRows();
    void outputWriteFails_data();
    void outputWriteFails();
};

void TestBadFolders::corpus_data()
{
    QTest::addColumn<QString>("command"); // summary, or report (glacelog-report loads as summary does)
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("names");   // what the one line names: "file" (logdb2.db) or "folder"
    QTest::addColumn<QString>("message"); // a part of that line
    const struct {
        const char *row, *kind, *names, *message;
    } cases[] = {
        {"zero-byte", "zero", "file", "the file is empty"},
        {"random bytes", "random", "file", "file is not a database"},
        {"truncated", "truncated", "file", "malformed"},
        {"page overwritten", "page", "file", "malformed"},
        {"view named log", "view", "file", "'log' is a view, not a table"},
        {"FIFO", "fifo", "file", "not a regular file"},
        {"hot journal", "hot", "file", "unfinished write"},
        {"infinity", "inf", "file", "'Inf' is not a finite number"},
        {"value of a megabyte with line breaks", "long", "file", "... (1048578 characters)' is not a number"},
        {"folder that cannot be listed", "unlistable", "folder", "cannot list the folder"},
        {"no log file", "nolog", "folder", "no log files (logdb*.db) in"},
    };
    for (const char *command : {"summary", "report"})
        for (const auto &c : cases)
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(command), QLatin1String(c.row))))
                << command << c.kind << c.names << c.message;
}

void TestBadFolders::corpus()
{
    QFETCH(QString, command);
    QFETCH(QString, kind);
    QFETCH(QString, names);
    QFETCH(QString, message);
    LogFolder folder;
    const QString bad = folder.file(QStringLiteral("logdb2.db"));
    if (kind != "nolog") folder.write(QStringLiteral("logdb1.db"), {Row{at(2024, 1, 31)}});
    else folder.writeBytes(QStringLiteral("Glacelog.db"), "x");
    if (kind == "zero") {
        folder.writeBytes(QStringLiteral("logdb2.db"), {});
    } else if (kind == "random") {
        QByteArray b(64 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < b.size(); ++i) b[i] = char((i * 2654435761u) >> 13);
        folder.writeBytes(QStringLiteral("logdb2.db"), b);
    } else if (kind == "truncated" || kind == "page") {
        folder.write(QStringLiteral("logdb2.db"), manyReadings(3000));
        QVERIFY(gl::test::rewriteFile(bad, [&](QByteArray &b) {
            if (kind == "truncated") return b.truncate(b.size() / 2);
            const qsizetype page = b.size() / 4096 / 2 * 4096;
            for (qsizetype i = page; i < page + 4096; ++i) b[i] = char(~b[i]);
        }));
    } else if (kind == "view") {
        QVERIFY(gl::test::execSql(bad, "CREATE VIEW log AS WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL SELECT id + 1 "
                                       "FROM n) SELECT * FROM n"));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
    } else if (kind == "hot") {
        QVERIFY(gl::test::writeHotJournal(folder, QStringLiteral("logdb2.db")));
    } else if (kind == "inf") {
        folder.write(QStringLiteral("logdb2.db"), {Row{at(2024, 2, 1)}, Row{at(2024, 2, 2), {{"s1", qInf()}}}});
    } else if (kind == "long") {
        folder.write(QStringLiteral("logdb2.db"),
                     {Row{at(2024, 2, 1), {{"door", QString("open\n").repeated(209715) + "end"}}}});
    }
    const QMap<QString, QByteArray> before = hashes(folder.path());

    QString program = kCli;
    QStringList args = {command, folder.path()};
    // The report's file goes elsewhere: the folder must stay as it was, and no file is written.
    QTemporaryDir elsewhere;
    const QString pdf = elsewhere.filePath(QStringLiteral("report.pdf"));
    if (command == "report") args << pdf;
    const auto perms = QFile::permissions(folder.path());
    if (kind == "unlistable") {
        QFile::setPermissions(folder.path(), QFileDevice::ExeOwner | QFileDevice::WriteOwner);
        if (::geteuid() == 0) {
            // Root lists every folder: run the command as nobody, who may not list this one.
            args.prepend(kCli);
            args = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + args;
            program = QStringLiteral("setpriv");
        }
    }
    const auto r = gl::test::runProgram(program, args, 60000);
    QFile::setPermissions(folder.path(), perms);
    // Qt's own notes of a program with a window library (no runtime folder) are not the command's.
    const QByteArray errBytes =
        QString::fromUtf8(r.err).remove(QRegularExpression(QStringLiteral("QStandardPaths[^\\n]*\\n"))).toUtf8();
    const QString err = QString::fromUtf8(errBytes);
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(errBytes.count('\n'), 1);
    QVERIFY(!QFileInfo::exists(pdf));
    QVERIFY2(errBytes.size() < 400, errBytes.left(400).constData());
    const QString named = QDir::toNativeSeparators(names == "file" ? bad : folder.path());
    QVERIFY2(err.startsWith(QStringLiteral("glacelog-cli: ")) && err.contains(named), qPrintable(err));
    QVERIFY2(err.contains(message), qPrintable(err));
    QCOMPARE(hashes(folder.path()), before);
}

void TestBadFolders::ordinaryNullRows()
{
    // Ordinary, if odd: rows of nulls only (no primary key), twice running. They load.
    LogFolder folder;
    const QByteArray sqlText = "CREATE TABLE log (" + gl::devicelog::DeviceLogWriter::allColumns().join(", ").toUtf8() +
                               "); INSERT INTO log DEFAULT VALUES; INSERT INTO log DEFAULT VALUES;";
    QVERIFY(gl::test::execSql(folder.file(QStringLiteral("logdb1.db")), sqlText.constData()));
    const QMap<QString, QByteArray> before = hashes(folder.path());
    for (const char *command : {"summary", "readings"}) {
        const auto r = gl::test::runProgram(kCli, {QLatin1String(command), folder.path()}, 60000);
        QVERIFY2(r.status == 0, r.err.constData());
        QCOMPARE(r.err, QByteArray());
    }
    QCOMPARE(hashes(folder.path()), before);
}

void TestBadFolders::outputWriteFails_data()
{
    QTest::addColumn<QStringList>("args"); // @ stands for a folder of readings
    QTest::addColumn<QString>("target");   // where stdout goes: /dev/full or a file of at most `limit` bytes
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("message");
    QTest::newRow("readings to a full disk")
        << QStringList{"readings", "@"} << "/dev/full" << 0 << "No space left on device";
    QTest::newRow("summary to a full disk")
        << QStringList{"summary", "@"} << "/dev/full" << 0 << "No space left on device";
    QTest::newRow("demo to a full disk") << QStringList{"demo", "@/demo"} << "/dev/full" << 0
                                         << "No space left on device";
    QTest::newRow("readings cut short by a small file system")
        << QStringList{"readings", "@"} << "file" << 150000 << "File too large";
}

void TestBadFolders::outputWriteFails()
{
    QFETCH(QStringList, args);
    QFETCH(QString, target);
    QFETCH(int, limit);
    QFETCH(QString, message);
    LogFolder folder;
    folder.write(QStringLiteral("logdb1.db"), manyReadings(3000));
    for (QString &a : args) a.replace('@', folder.path());
    QTemporaryDir out;
    QProcess p;
    p.setStandardOutputFile(target == "file" ? out.filePath(QStringLiteral("out.csv")) : target);
    if (limit > 0)
        p.setChildProcessModifier([limit] {
            // A file-size limit stands in for a small file system; writes past it fail with EFBIG.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit l{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_FSIZE, &l);
        });
    p.start(kCli, args);
    QVERIFY(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(err, QStringLiteral("glacelog-cli: cannot write the output: %1\n").arg(message));
}

QTEST_GUILESS_MAIN(TestBadFolders)
#include "test_badfolders.moc"
