// glacelog-cli over a corpus of bad device folders, made at test time: each
// ends with exit 1 and one line on stderr naming the file (or folder), and
// not one byte of the folder changes. Then the output side: a command whose
// output cannot be written fails, whatever it printed.
#include "LogFixture.h"
#include "TestSupport.h"

#include "NativeName.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using gl::test::at;
using gl::test::LogFolder;
using gl::test::Row;

namespace {

// GLACELOG_CLI in the environment runs the corpus against another build.
const QString kCli = qEnvironmentVariable("GLACELOG_CLI", QStringLiteral(GLACELOG_CLI));

namespace fs = std::filesystem;

fs::path native(const QString &path)
{
    const QByteArray b = gl::bytesFromName(path);
    return fs::path(std::string(b.constData(), size_t(b.size())));
}

// Every entry of the folders with what it holds, listed as bytes (a name that
// is not UTF-8 is an entry too): a file changed, added or removed shows.
QMap<QString, QByteArray> hashes(const QStringList &folders)
{
    QMap<QString, QByteArray> h;
    for (const QString &folder : folders) {
        std::error_code ec;
        for (const fs::directory_entry &e : fs::directory_iterator(native(folder), ec)) {
            const std::string n = e.path().native();
            const QString key = gl::shownName(gl::nameFromBytes(QByteArray(n.data(), qsizetype(n.size()))));
            if (e.is_symlink()) {
                h.insert(key, "link to " + QByteArray::fromStdString(fs::read_symlink(e.path()).native()));
                continue;
            }
            if (!e.is_regular_file()) {
                h.insert(key, "not a file");
                continue;
            }
            std::ifstream in(e.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            h.insert(key, QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                                   QCryptographicHash::Sha256)
                              .toHex());
        }
    }
    return h;
}

QList<Row> manyReadings(int n)
{
    QList<Row> rows;
    // 1/2880 of a day is 30 s, so 3000 readings run a little over 25 hours. The numbered product
    // codes GL-0, GL-1 and so on make each row different.
    for (int i = 0; i < n; ++i)
        rows << Row{at(2024, 2, 1) + i / 2880.0, {{"prod_code", QStringLiteral("GL-%1").arg(i)}}};
    return rows;
}

// How a command of the corpus runs.
struct RunAs {
    bool nobody = false; // as user nobody when this is root (root may open any folder)
    QString smallDisk;   // a folder that becomes a 64 kB file system for the command
};

// An argument as sh writes it back, bytes that are not UTF-8 included
// (QProcess would pass them as U+FFFD).
QByteArray shellWord(const QString &arg)
{
    QByteArray w = "\"$(printf '%b' '";
    for (const char c : gl::bytesFromName(arg)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '\'' && c != '\\') w += c;
        else w += "\\0" + QByteArray::number(u, 8).rightJustified(3, '0');
    }
    return w + "')\"";
}

gl::test::ProgramRun runCli(const QStringList &args, const RunAs &as)
{
    QByteArray script;
    if (!as.smallDisk.isEmpty()) script += "mount -t tmpfs -o size=64k tmpfs " + shellWord(as.smallDisk) + " && ";
    script += "exec";
    if (as.nobody && ::geteuid() == 0) script += " setpriv --reuid=65534 --regid=65534 --clear-groups";
    for (const QString &a : QStringList{kCli} + args) script += ' ' + shellWord(a);
    QProcess p;
    // A mount of its own, gone with the command.
    if (!as.smallDisk.isEmpty()) p.start(QStringLiteral("unshare"), {"-m", "/bin/sh", "-c", QString::fromUtf8(script)});
    else p.start(QStringLiteral("/bin/sh"), {"-c", QString::fromUtf8(script)});
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// `path` renamed to a name of raw bytes: `tail` with each "\xHH" as that byte.
QString renameToBytes(const QString &path, const QByteArray &tail)
{
    QByteArray name;
    for (qsizetype i = 0; i < tail.size(); ++i) {
        if (tail.mid(i, 2) == "\\x") {
            name += char(tail.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            name += tail[i];
        }
    }
    const QString target = QFileInfo(path).path() + QLatin1Char('/') + gl::nameFromBytes(name);
    if (::rename(QFile::encodeName(path).constData(), gl::bytesFromName(target).constData()) != 0) return {};
    return target;
}

int pageSize(const QByteArray &b)
{
    return (uchar(b[16]) << 8 | uchar(b[17])) == 1 ? 65536 : uchar(b[16]) << 8 | uchar(b[17]);
}

// The page numbers (from 1) of the table b-tree leaves of a file.
QList<int> leafPages(const QByteArray &b)
{
    QList<int> leaves;
    const int ps = pageSize(b);
    for (int p = 2; qsizetype(p) * ps <= b.size(); ++p)
        if (uchar(b[qsizetype(p - 1) * ps]) == 0x0D) leaves << p;
    return leaves;
}

int rootPage(const QString &path)
{
    sqlite3 *db = nullptr;
    int root = 0;
    if (sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'log'", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) root = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return root;
}

void copyPage(QByteArray &b, int from, int to)
{
    const int ps = pageSize(b);
    b.replace(qsizetype(to - 1) * ps, ps, b.mid(qsizetype(from - 1) * ps, ps));
}

// Bytes 18 and 19 of the header: 1 for a rollback journal, 2 for WAL.
bool setJournalMode(const QString &path, char mode)
{
    return gl::test::rewriteFile(path, [mode](QByteArray &b) { b[18] = b[19] = mode; });
}

// A log copied with its -journal in the middle of a write that grew every
// row (pages split and spilled to the file), the journal's header then
// zeroed, so that no reader rolls it back: the file is half old, half new.
bool writeHalfWritten(LogFolder &folder, const QString &name)
{
    return gl::test::writeInterruptedWrite(folder, name, manyReadings(300),
                                           "UPDATE log SET prod_code = printf('%.600c', 'h')") &&
           gl::test::rewriteFile(folder.file(name + "-journal"),
                                 [](QByteArray &b) { b.replace(0, 28, QByteArray(28, '\0')); });
}

// Qt cannot remove a name that is not UTF-8, so a LogFolder would stay behind:
// removes them first, when it goes.
struct OddNamesRemoved {
    QStringList folders;
    ~OddNamesRemoved()
    {
        for (const QString &f : folders) {
            std::error_code ec;
            std::vector<fs::path> odd;
            for (const fs::directory_entry &e : fs::directory_iterator(native(f), ec)) {
                const std::string n = e.path().filename().native();
                if (!gl::isUtf8(QByteArray(n.data(), qsizetype(n.size())))) odd.push_back(e.path());
            }
            for (const fs::path &p : odd) fs::remove_all(p, ec);
        }
    }
};

const char *kWalCommit =
    "CREATE TEMP TABLE t AS SELECT * FROM log; UPDATE t SET id = id + 100;"
    "INSERT INTO log SELECT * FROM t; UPDATE t SET id = id + 100; INSERT INTO log SELECT * FROM t;";

} // namespace

class TestBadFolders : public QObject {
    Q_OBJECT
private slots:
    void corpus_data();
    void corpus();
    void oddNamesAreRead();
    void ordinaryNullRows();
    void outputWriteFails_data();
    void outputWriteFails();
};

void TestBadFolders::corpus_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    // What the one line names: "file" (logdb2.db), "folder", or "case" (what the case sets up).
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("message"); // a part of that line; empty: stderr stays empty
    // Each command's arguments (@ the folder, # a small file system, % a
    // folder beside it, which stays empty); the line's rules hold for each,
    // and none changes a byte of the folders or writes a file.
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("shows"); // texts each command's output holds ("!x": never holds)
    QTest::addColumn<int>("records");       // readings `summary` reports; -1 when none is asked
    // A folder that fails to load ends `summary` and `report` (glacelog-report
    // loads as summary does) alike.
    const auto error = [](const char *row, const char *kind, const char *names, const char *message) {
        for (const char *command : {"summary @", "report @ %/report.pdf"})
            QTest::newRow(qPrintable(
                QStringLiteral("%1: %2").arg(QString::fromLatin1(command).section(' ', 0, 0), QLatin1String(row))))
                << kind << 1 << names << message << QStringList{QLatin1String(command)} << QStringList() << -1;
    };
    error("zero-byte", "zero", "file", "the file is empty");
    error("random bytes", "random", "file", "file is not a database");
    error("truncated", "truncated", "file", "the file is cut short");
    error("page overwritten", "page", "file", "malformed");
    error("view named log", "view", "file", "'log' is a view, not a table");
    error("FIFO", "fifo", "file", "not a regular file");
    error("hot journal", "hot", "file", "unfinished write");
    error("infinity", "inf", "file", "'Inf' is not a finite number");
    error("value of a megabyte with line breaks", "long", "file", "... (1048578 characters)' is not a number");
    error("folder that cannot be listed", "unlistable", "folder", "cannot list the folder");
    error("no log file", "nolog", "folder", "no log files (logdb*.db) in");

    // A file cut short reads its missing pages as zeros.
    error("one reading cut to 5,000 bytes", "cut5000", "file", "the file is cut short: 5000 of 8192 bytes");
    error("100 bytes off 300 readings", "cut100", "file", "the file is cut short");
    // A damaged b-tree reads as some of its rows, or more.
    error("root page replaced by a leaf", "rootleaf", "file", "database disk image is malformed");
    error("a leaf duplicated", "dupleaf", "file", "database disk image is malformed");
    error("half-written, journal header zeroed", "halfwritten", "file", "database disk image is malformed");
    // A name that is not UTF-8 is a file of the folder: read, and named escaped.
    error("file name not UTF-8", "oddname", "case", "row id 1, column door: 'x'");
    // A link's -wal is beside its target.
    QTest::newRow("link to a WAL-mode file elsewhere")
        << "linkwal" << 0 << "case"
        << "frames of the log were not read" << QStringList{"summary @"} << QStringList() << 7;
    error("hot journal beside a WAL header", "walhot", "file", "unfinished write");
    error("generated column of 500 MB", "generated", "file", "string or blob too big");
    // SQLite's printf gives up at the value limit and yields '': nothing asks for 500 MB any more.
    QTest::newRow("generated printf of 500 MB") << "printf" << 0 << ""
                                                << "" << QStringList{"summary @"} << QStringList() << 2;
    error("CREATE/**/VIRTUAL TABLE", "virtual", "file", "'log' is a virtual table, not a table");
    // The last half millisecond of 9999 is no year 10000 anywhere.
    QTest::newRow("date at the end of 9999")
        << "date9999" << 0 << ""
        << "" << QStringList{"summary @", "readings @", "stats @"} << QStringList{"9999-12-31", "!10000-"} << -1;
    QTest::newRow("export to a full disk")
        << "exportfull" << 1 << "case"
        << "No space left on device" << QStringList{"export @ #/out.xlsx"} << QStringList() << -1;
    error("path longer than SQLite opens", "longpath", "case", "SQLite opens files by paths of at most 504 bytes");
    error("folder name not UTF-8", "oddfolder", "case", "the name is not valid UTF-8 text");
    error("folder of mode 444", "mode444", "folder", "its files cannot be opened");
    // Nothing beside a device file is created or changed.
    QTest::newRow("-shm a hard link to another file") << "shmlink" << 0 << ""
                                                      << "" << QStringList{"summary @"} << QStringList() << 10;
    QTest::newRow("rollback header, stray -wal") << "straywal" << 0 << ""
                                                 << "" << QStringList{"summary @"} << QStringList() << 10;
}

void TestBadFolders::corpus()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, names);
    QFETCH(QString, message);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, shows);
    QFETCH(int, records);
    LogFolder folder, elsewhere;
    const OddNamesRemoved odd{{folder.path(), elsewhere.path()}};
    QString imported = folder.path(); // the folder the commands get
    QString named;                    // for "case": what the line names
    RunAs as;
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
    } else if (kind == "hot" || kind == "walhot") {
        QVERIFY(gl::test::writeHotJournal(folder, QStringLiteral("logdb2.db")));
        if (kind == "walhot") QVERIFY(setJournalMode(bad, 2));
    } else if (kind == "inf") {
        folder.write(QStringLiteral("logdb2.db"), {Row{at(2024, 2, 1)}, Row{at(2024, 2, 2), {{"s1", qInf()}}}});
    } else if (kind == "long") {
        folder.write(QStringLiteral("logdb2.db"),
                     {Row{at(2024, 2, 1), {{"door", QString("open\n").repeated(209715) + "end"}}}});
    } else if (kind == "cut5000" || kind == "cut100") {
        folder.write(QStringLiteral("logdb2.db"), manyReadings(kind == "cut5000" ? 1 : 300));
        QVERIFY(
            gl::test::rewriteFile(bad, [&](QByteArray &b) { b.truncate(kind == "cut5000" ? 5000 : b.size() - 100); }));
    } else if (kind == "rootleaf" || kind == "dupleaf") {
        folder.write(QStringLiteral("logdb2.db"), manyReadings(300));
        const int root = rootPage(bad);
        QVERIFY(gl::test::rewriteFile(bad, [&](QByteArray &b) {
            const QList<int> leaves = leafPages(b);
            if (leaves.size() < 3) return;
            if (kind == "rootleaf") copyPage(b, leaves[1], root);
            else copyPage(b, leaves[2], leaves[1]);
        }));
    } else if (kind == "halfwritten") {
        QVERIFY(writeHalfWritten(folder, QStringLiteral("logdb2.db")));
    } else if (kind == "oddname") {
        folder.write(QStringLiteral("logdb2.db"), {Row{at(2024, 2, 1), {{"door", "x"}}}});
        named = renameToBytes(bad, "logdb2\\xe8.db");
        QVERIFY(!named.isEmpty());
        named = gl::shownName(named);
    } else if (kind == "linkwal") {
        QVERIFY(gl::test::writeWalWithLostFrames(elsewhere, QStringLiteral("target.db")));
        QVERIFY(QFile::link(elsewhere.file(QStringLiteral("target.db")), bad));
        named = elsewhere.file(QStringLiteral("target.db-wal"));
    } else if (kind == "generated" || kind == "printf") {
        const QByteArray big = kind == "printf" ? "printf('%.*c', 500000000, 'x')" : "zeroblob(500000000)";
        const QByteArray sqlText = "CREATE TABLE log (" +
                                   gl::devicelog::DeviceLogWriter::allColumns().join(", ").toUtf8() +
                                   ", big GENERATED ALWAYS AS (" + big +
                                   ") VIRTUAL);"
                                   "INSERT INTO log (id, Data) VALUES (1, '2024-02-01 12:00:00');";
        QVERIFY(gl::test::execSql(bad, sqlText.constData()));
    } else if (kind == "virtual") {
        // SQLite writes "CREATE VIRTUAL TABLE" back as such: the comment goes in by hand.
        const QByteArray sqlText = "CREATE VIRTUAL TABLE log USING fts4(" +
                                   gl::devicelog::DeviceLogWriter::allColumns().join(", ").toUtf8() +
                                   "); INSERT INTO log (id, Data) VALUES (1, '2024-02-01 12:00:00');"
                                   "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE/**/VIRTUAL' "
                                   "|| substr(sql, 15) WHERE name = 'log';";
        QVERIFY(gl::test::execSql(bad, sqlText.constData()));
    } else if (kind == "date9999") {
        folder.write(QStringLiteral("logdb2.db"), {Row{at(2024, 2, 1)}});
        QVERIFY(gl::test::execSql(bad, "UPDATE log SET Data = 2958465.9999999995"));
    } else if (kind == "exportfull") {
        folder.write(QStringLiteral("logdb2.db"), manyReadings(3000));
        if (::geteuid() != 0) QSKIP("a small file system needs root to mount");
        QVERIFY(QDir(elsewhere.path()).mkdir(QStringLiteral("small")));
        as.smallDisk = elsewhere.file(QStringLiteral("small"));
        named = as.smallDisk + QStringLiteral("/out.xlsx");
    } else if (kind == "longpath") {
        // Built short, then moved down a chain of folders: SQLite could not write it there either.
        QString deep = elsewhere.path();
        while (deep.toUtf8().size() < 600) deep += QLatin1Char('/') + QString(100, QLatin1Char('d'));
        QVERIFY(QDir().mkpath(QFileInfo(deep).path()));
        QVERIFY(QDir().rename(folder.path(), deep));
        QVERIFY(QDir().mkpath(folder.path())); // for the fixture's clean-up
        imported = deep;
        named = deep + QStringLiteral("/logdb1.db");
    } else if (kind == "oddfolder") {
        QVERIFY(QDir(elsewhere.path()).mkdir(QStringLiteral("logs")));
        folder.write(QStringLiteral("logdb2.db"), {Row{at(2024, 2, 1)}});
        QVERIFY(QFile::rename(bad, elsewhere.file(QStringLiteral("logs/logdb2.db"))));
        imported = renameToBytes(elsewhere.file(QStringLiteral("logs")), "logs\\xe8");
        QVERIFY(!imported.isEmpty());
        named = gl::shownName(imported);
    } else if (kind == "mode444") {
        folder.write(QStringLiteral("logdb2.db"), {Row{at(2024, 2, 1)}});
    } else if (kind == "shmlink" || kind == "straywal") {
        QVERIFY(gl::test::writeWalCopy(folder, QStringLiteral("logdb2.db"),
                                       {Row{at(2024, 2, 1)}, Row{at(2024, 2, 2)}, Row{at(2024, 2, 3)}}, kWalCommit,
                                       [](QByteArray &) {}));
        if (kind == "straywal") {
            QVERIFY(setJournalMode(bad, 1));
        } else {
            folder.writeBytes(QStringLiteral("other.bin"), QByteArray(32768, 'A'));
            QCOMPARE(::link(QFile::encodeName(folder.file(QStringLiteral("other.bin"))).constData(),
                            QFile::encodeName(bad + QStringLiteral("-shm")).constData()),
                     0);
        }
    }
    const QStringList inputs = {imported, elsewhere.path()};
    const QMap<QString, QByteArray> before = hashes(inputs);

    const auto perms = QFile::permissions(folder.path());
    if (kind == "unlistable") QFile::setPermissions(folder.path(), QFileDevice::ExeOwner | QFileDevice::WriteOwner);
    if (kind == "mode444")
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Root opens every folder: run the command as nobody, who may not.
    as.nobody = kind == "unlistable" || kind == "mode444";
    for (const QString &command : commands) {
        QStringList args = command.split(QLatin1Char(' '));
        for (QString &a : args) a.replace('@', imported).replace('#', as.smallDisk).replace('%', elsewhere.path());
        auto r = runCli(args, as);
        // A container may allow no mount of its own, even to root.
        if (!as.smallDisk.isEmpty() && (r.err.startsWith("unshare:") || r.err.startsWith("mount:")))
            QSKIP(r.err.constData());
        // Qt's own notes of a program with a window library (no runtime folder) are not the command's.
        r.err =
            QString::fromUtf8(r.err).remove(QRegularExpression(QStringLiteral("QStandardPaths[^\\n]*\\n"))).toUtf8();
        const QString err = QString::fromUtf8(r.err);
        QVERIFY2(r.status == status, qPrintable(command + QStringLiteral(": ") + err));
        QCOMPARE(r.err.count('\n'), message.isEmpty() ? 0 : 1);
        if (status == 1) QVERIFY(r.out.isEmpty());
        if (!message.isEmpty()) {
            const QString shown = QDir::toNativeSeparators(names == "file"     ? bad
                                                           : names == "folder" ? folder.path()
                                                                               : named);
            QVERIFY2(r.err.size() < 400 + 2 * shown.size(), r.err.left(400).constData());
            QVERIFY2(err.startsWith(QStringLiteral("glacelog-cli: ")) && err.contains(shown), qPrintable(err));
            QVERIFY2(err.contains(message), qPrintable(err));
        }
        for (const QString &text : shows) {
            if (text.startsWith('!')) QVERIFY2(!r.out.contains(text.mid(1).toUtf8()), qPrintable(command));
            else QVERIFY2(r.out.contains(text.toUtf8()), qPrintable(command + QStringLiteral(": ") + r.out.left(300)));
        }
        if (records >= 0) QCOMPARE(QJsonDocument::fromJson(r.out).object()["records"].toInt(), records);
        QCOMPARE(hashes(inputs), before);
    }
    QFile::setPermissions(folder.path(), perms);
}

void TestBadFolders::oddNamesAreRead()
{
    // A good file whose name is not UTF-8 is read with the rest, its name shown with the byte escaped.
    LogFolder folder;
    const OddNamesRemoved odd{{folder.path()}};
    folder.write(QStringLiteral("logdb1.db"), {Row{at(2024, 1, 31)}});
    folder.write(QStringLiteral("logdb2.db"), {Row{at(2024, 2, 1)}, Row{at(2024, 2, 2)}});
    QVERIFY(!renameToBytes(folder.file(QStringLiteral("logdb2.db")), "logdb2\\xe8.db").isEmpty());
    const auto r = runCli({QStringLiteral("summary"), folder.path()}, {});
    QVERIFY2(r.status == 0, r.err.constData());
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(o["records"].toInt(), 3);
    QCOMPARE(o["files"].toArray(), (QJsonArray{"logdb1.db", "logdb2\\xe8.db"}));
}

void TestBadFolders::ordinaryNullRows()
{
    // Ordinary, if odd: rows of nulls only (no primary key), twice running. They load.
    LogFolder folder;
    const QByteArray sqlText = "CREATE TABLE log (" + gl::devicelog::DeviceLogWriter::allColumns().join(", ").toUtf8() +
                               "); INSERT INTO log DEFAULT VALUES; INSERT INTO log DEFAULT VALUES;";
    QVERIFY(gl::test::execSql(folder.file(QStringLiteral("logdb1.db")), sqlText.constData()));
    const QMap<QString, QByteArray> before = hashes({folder.path()});
    for (const char *command : {"summary", "readings"}) {
        const auto r = gl::test::runProgram(kCli, {QLatin1String(command), folder.path()}, 60000);
        QVERIFY2(r.status == 0, r.err.constData());
        QCOMPARE(r.err, QByteArray());
    }
    QCOMPARE(hashes({folder.path()}), before);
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
    // The limit works only while 3000 readings print more than 150000 bytes, that is over 50 bytes
    // a reading.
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
    // Puts the real folder in place of @, so "@/demo" becomes a new folder below it.
    for (QString &a : args) a.replace('@', folder.path());
    QTemporaryDir out;
    QProcess p;
    // /dev/full can be opened like any file, but each write to it fails for lack of space.
    p.setStandardOutputFile(target == "file" ? out.filePath(QStringLiteral("out.csv")) : target);
    // Runs in the child between fork and exec, and both settings outlast the exec. SIGXFSZ would
    // by default kill the process, so it is ignored and the write returns an error that the
    // command can report.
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
    // Checked before the exit code, which means something only if the process ended by itself and
    // not by a signal.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    // The whole of stderr is compared, so nothing else may be printed there.
    QCOMPARE(err, QStringLiteral("glacelog-cli: cannot write the output: %1\n").arg(message));
}

// QProcess works with a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestBadFolders)
#include "test_badfolders.moc"
