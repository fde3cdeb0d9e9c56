// The SQLite layer: parameter list, the pragmas of a program connection,
// read-only files, statements with named parameters, the table reader.
#include "Errors.h"
#include "Sqlite.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace gl;
using sql::Connection;

namespace {

// Clears the list first, so the connection ends up with exactly these two entries whatever it held
// before. It only describes the database; nothing is opened here.
void setFile(Connection &c, const QString &path)
{
    c.params().clear();
    c.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + path);
}

QString pragma(Connection &c, const char *name)
{
    sql::Statement st(c, QStringLiteral("PRAGMA %1").arg(QLatin1String(name)));
    st.open();
    return st.value(0).toString();
}

} // namespace

class TestSqlite : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        db = dir->filePath(QStringLiteral("ref.db"));
    }
    void parameterList();
    void programConnectionPragmas_data();
    void programConnectionPragmas();
    void missingFileIsCreatedEmpty();
    void missingFileIsCreatedPrivate();
    void readOnlyNeverChangesTheFile();
    void readOnlyMissingFileIsAnError();
    void readOnlyLongestPath_data();
    void readOnlyLongestPath();
    void statementParameters();
    void statementOpensItsConnectionAndChecksNames();
    void tableReaderWalksInIndexOrder();
    void tableReaderMissingTable();

private:
    // The connection is local, so it is gone before the test opens its own. It must be, as a
    // program connection locks the file exclusively.
    void makeTable()
    {
        Connection c;
        setFile(c, db);
        // The ids arrive as 3, 1, 2, so reading them in order differs from the order of insertion.
        // Row 2 is null in every field but its id, for the null checks of the table reader.
        c.exec(QStringLiteral("CREATE TABLE log (id INTEGER PRIMARY KEY, Data TEXT, s1 REAL, tag TEXT);"
                              "INSERT INTO log VALUES (3, '2025-11-03 00:01:00', -18.5, 'c');"
                              "INSERT INTO log VALUES (1, '2025-11-03 00:00:00', 4.25, 'a');"
                              "INSERT INTO log VALUES (2, NULL, NULL, NULL);"));
    }
    std::unique_ptr<QTemporaryDir> dir;
    QString db;
};

void TestSqlite::parameterList()
{
    Connection c;
    setFile(c, db);
    QCOMPARE(c.params(), (QStringList{"DriverID=SQLite", "Database=" + db}));
    // Lookup ignores the case of the name, and a name that is not in the list gives empty text
    // rather than an error.
    QCOMPARE(c.param(QStringLiteral("database")), db);
    QCOMPARE(c.param(QStringLiteral("Password")), QString());
    c.params().clear();
    QVERIFY_THROWS_EXCEPTION(UserError, c.open()); // no file given
}

void TestSqlite::programConnectionPragmas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("locking mode") << "locking_mode"
                                  << "exclusive";
    // NORMAL: OFF can lose the sites and the dictionary to a power cut.
    QTest::newRow("synchronous") << "synchronous"
                                 << "1";
    QTest::newRow("no trusted schema") << "trusted_schema"
                                       << "0";
    QTest::newRow("journal mode") << "journal_mode"
                                  << "delete";
    QTest::newRow("foreign keys") << "foreign_keys"
                                  << "1";
    QTest::newRow("cache size") << "cache_size"
                                << "10000";
}

void TestSqlite::programConnectionPragmas()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    Connection c;
    setFile(c, db);
    c.open();
    // Asked through the same connection on purpose: settings such as foreign_keys belong to a
    // connection, not to the file, so a second one would prove nothing about this one.
    QCOMPARE(pragma(c, name.toLatin1().constData()), value);
}

void TestSqlite::missingFileIsCreatedEmpty()
{
    Connection c;
    setFile(c, db);
    c.open();
    QVERIFY(c.isOpen());
    QVERIFY(QFile::exists(db));
    // The schema table counts what the database contains; zero shows that opening adds no tables
    // of its own.
    sql::Statement st(c, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    st.open();
    QCOMPARE(st.value(0).toInt(), 0);
}

// The reference database holds passwords: a new one is its owner's alone,
// whatever the umask lets other files be, and so is its journal.
void TestSqlite::missingFileIsCreatedPrivate()
{
    const mode_t old = ::umask(022);
    {
        Connection c;
        setFile(c, db);
        c.exec(QStringLiteral("CREATE TABLE ftp (Password TEXT); INSERT INTO ftp VALUES ('secret')"));
    }
    ::umask(old);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(db).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
}

void TestSqlite::readOnlyNeverChangesTheFile()
{
    makeTable();
    // A file left in WAL mode: a writing connection would switch it back.
    {
        // Goes to the SQLite library directly, because a program connection sets the journal mode
        // to delete. WAL mode is recorded in the file and so outlasts this handle.
        sqlite3 *w = nullptr;
        QCOMPARE(sqlite3_open(db.toUtf8().constData(), &w), SQLITE_OK);
        QCOMPARE(sqlite3_exec(w, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        // Closed before the hash is taken, so that the file is no longer in use when its content
        // is recorded.
        sqlite3_close(w);
    }
    const QByteArray before = test::fileHash(db);
    const QStringList filesBefore = QDir(dir->path()).entryList(QDir::Files);
    {
        // The inner block ends the reader and its connection before the file is hashed again, so a
        // change made on closing would be noticed too.
        Connection c(QString(), Connection::Mode::ReadOnly);
        setFile(c, db);
        sql::TableReader r(c, QStringLiteral("log"), QStringLiteral("id"));
        r.activate();
        QVERIFY(!r.eof());
        QVERIFY_THROWS_EXCEPTION(UserError, c.exec(QStringLiteral("DELETE FROM log")));
    }
    QCOMPARE(test::fileHash(db), before);
    // Reading a file in WAL mode may leave its -shm and -wal companions behind. Those are allowed;
    // any other new file fails the test.
    for (const QString &f : QDir(dir->path()).entryList(QDir::Files))
        QVERIFY2(filesBefore.contains(f) || f.endsWith(QLatin1String("-shm")) || f.endsWith(QLatin1String("-wal")),
                 qPrintable(f));
}

void TestSqlite::readOnlyMissingFileIsAnError()
{
    Connection c(QString(), Connection::Mode::ReadOnly);
    setFile(c, db);
    QVERIFY_THROWS_EXCEPTION(UserError, c.open());
    // The failed open must not leave an empty file behind, which is what a program connection
    // would create.
    QVERIFY(!QFile::exists(db));
}

void TestSqlite::readOnlyLongestPath_data()
{
    QTest::addColumn<int>("length"); // of the file's whole path
    QTest::addColumn<bool>("opens");
    QTest::newRow("the longest SQLite opens") << 504 << true;
    QTest::newRow("one byte longer") << 505 << false;
}

void TestSqlite::readOnlyLongestPath()
{
    // SQLite says only "unable to open database file" of a path too long for it.
    QFETCH(int, length);
    QFETCH(bool, opens);
    makeTable();
    const QString base = QDir(dir->path()).absolutePath();
    const int rest = length - int(base.size()) - int(QStringLiteral("/x.db").size()) - 2;
    QVERIFY(rest > 2);
    const QString folder = base + QLatin1Char('/') + QString(rest / 2, QLatin1Char('a')) + QLatin1Char('/') +
                           QString(rest - rest / 2, QLatin1Char('b'));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/x.db");
    QCOMPARE(path.size(), length);
    QVERIFY(QFile::rename(db, path));
    Connection c(QString(), Connection::Mode::ReadOnly);
    setFile(c, path);
    try {
        sql::TableReader r(c, QStringLiteral("log"), QStringLiteral("id"));
        r.activate();
        QVERIFY(opens);
    } catch (const UserError &e) {
        QVERIFY2(!opens, qPrintable(e.text()));
        QVERIFY2(e.text().contains(QStringLiteral("its path is %1 bytes long").arg(length)), qPrintable(e.text()));
    }
}

void TestSqlite::statementParameters()
{
    Connection c;
    setFile(c, db);
    c.exec(QStringLiteral("CREATE TABLE traduzioni (ID INTEGER PRIMARY KEY AUTOINCREMENT, Lingua TEXT, Italiano TEXT, "
                          "Desc_Lingua TEXT)"));
    sql::Statement ins(c, QStringLiteral("insert into traduzioni (lingua, italiano, desc_lingua)\n"
                                         "values (:lingua, :italiano, :desc_lingua)"));
    // Names are given without the colon and match the text whatever their case: Lingua here fills
    // :lingua.
    ins.setParam(QStringLiteral("Lingua"), QStringLiteral("EN"));
    ins.setParam(QStringLiteral("Italiano"), QStringLiteral("Grafici"));
    ins.setParam(QStringLiteral("Desc_Lingua"), QStringLiteral("Charts")); // case ignored
    ins.execute();

    sql::Statement q(c, QStringLiteral("SELECT desc_lingua\nfrom traduzioni t\nwhere t.Lingua = :Lingua and "
                                       "t.Italiano = :Italiano "));
    q.setParam(QStringLiteral("lingua"), QStringLiteral("EN"));
    q.setParam(QStringLiteral("ITALIANO"), QStringLiteral("Grafici"));
    q.open();
    QCOMPARE(q.fieldText(QStringLiteral("Desc_Lingua")), QStringLiteral("Charts"));
    // Closing ends the result but keeps the parameters, so only Lingua is set again below and
    // Italiano still holds Grafici.
    q.close();
    q.setParam(QStringLiteral("Lingua"), QStringLiteral("en")); // data texts compare exactly
    q.open();
    QVERIFY(q.eof());
    QCOMPARE(q.fieldText(QStringLiteral("desc_lingua")), QString()); // an empty result reads as empty text
}

void TestSqlite::statementOpensItsConnectionAndChecksNames()
{
    makeTable();
    Connection c;
    setFile(c, db);
    sql::Statement q(c, QStringLiteral("SELECT tag FROM log WHERE id = :id"));
    // Setting a parameter needs no open connection; the connection is opened by q.open().
    q.setParam(QStringLiteral("ID"), 3);
    QVERIFY(!c.isOpen());
    q.open();
    QVERIFY(c.isOpen());
    QCOMPARE(q.fieldText(QStringLiteral("tag")), QStringLiteral("c"));
    c.close(); // closes the statement with it
    QVERIFY(!q.isOpen());
    // Opens the connection again by itself, and the text and the id 3 set earlier still apply.
    q.open();
    QCOMPARE(q.fieldText(QStringLiteral("TAG")), QStringLiteral("c"));

    // A parameter the text lacks is a slip, not a silent null.
    q.setParam(QStringLiteral("idd"), 3);
    QVERIFY_THROWS_EXCEPTION(UserError, q.open());
    // The stray idd would make every later open fail if it stayed. Setting the text drops it along
    // with id, which is why id has to be set again.
    q.setSql(QStringLiteral("SELECT tag FROM log WHERE id = :id")); // a new text starts without parameters
    q.setParam(QStringLiteral("id"), 1);
    q.open();
    QCOMPARE(q.fieldText(QStringLiteral("tag")), QStringLiteral("a"));
}

void TestSqlite::tableReaderWalksInIndexOrder()
{
    makeTable();
    Connection c(QString(), Connection::Mode::ReadOnly);
    setFile(c, db);
    sql::TableReader r(c, QStringLiteral("LOG"), QStringLiteral("id"));
    r.activate();
    // Columns are looked up once, after activate(), and read by number in the loop. The table and
    // column names are given here in another case than they were created with.
    const int id = r.requireColumn(QStringLiteral("ID")), s1 = r.requireColumn(QStringLiteral("S1")),
              tag = r.requireColumn(QStringLiteral("Tag"));
    QCOMPARE(r.columnIndex(QStringLiteral("missing")), -1);
    QVERIFY_THROWS_EXCEPTION(UserError, r.requireColumn(QStringLiteral("missing")));
    QStringList seen;
    // activate() already stands on the first row, so the loop begins without a move.
    for (; !r.eof(); r.next())
        seen << QStringLiteral("%1:%2:%3:%4")
                    .arg(r.asInt64(id))
                    .arg(r.asDouble(s1))
                    .arg(r.asText(tag))
                    .arg(r.isNull(tag));
    // In the null row the number reads as 0 and the text as empty, giving 2:0::1. Only isNull()
    // tells these from a real 0 or an empty text.
    QCOMPARE(seen, (QStringList{"1:4.25:a:0", "2:0::1", "3:-18.5:c:0"}));
    r.deactivate();
    QVERIFY(!r.active());
}

void TestSqlite::tableReaderMissingTable()
{
    makeTable();
    Connection c(QString(), Connection::Mode::ReadOnly);
    setFile(c, db);
    sql::TableReader r(c, QStringLiteral("Errori"), QStringLiteral("ID"));
    // Written out instead of using the throw macro, because the message matters as well: it has to
    // name the missing table.
    try {
        r.activate();
        QFAIL("a missing table must be an error");
    } catch (const UserError &e) {
        QVERIFY2(e.text().contains(QLatin1String("Errori")), qPrintable(e.text()));
    }
    // A failed activation leaves the reader inactive, with no half-open state for the caller to
    // undo.
    QVERIFY(!r.active());
}

QTEST_APPLESS_MAIN(TestSqlite)
#include "test_sqlite.moc"
