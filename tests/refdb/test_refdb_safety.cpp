// A reference database found in the working folder is data from anyone: its
// views, virtual tables and triggers never run, other users cannot read the
// passwords in it, its dictionary is indexed for the look-ups, and a file made
// before the alarm profiles gets their table.
#include "AlarmProfiles.h"
#include "DemoLogs.h"
#include "Errors.h"
#include "RefSafety.h"
#include "RefStatements.h"
#include "Sqlite.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace gl;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// The window's connection: the same parameters and the same check on open.
struct RefConnection {
    explicit RefConnection(const QString &path)
    {
        refdb::setConnectionParams(conn, path);
        conn.setOpenCheck([this](sql::Connection &c) { refdb::checkReferenceDb(c, notes); });
    }
    sql::Connection conn{QStringLiteral("SQLConnection")};
    QStringList notes;
};

} // namespace

class TestRefdbSafety : public QObject {
    Q_OBJECT
private slots:
    void hostileFiles_data();
    void hostileFiles();
    void permissions_data();
    void permissions();
    void demoDatabaseIsPrivate();
    void dictionaryLookUpsUseIndexes();
    void alarmProfilesTableAdded();
};

void TestRefdbSafety::hostileFiles_data()
{
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QString>("error"); // empty: opens
    QTest::addColumn<QString>("note");
    QTest::newRow("in order") << QStringList() << QString() << QString();
    QTest::newRow("dictionary as a view")
        << QStringList{"DROP TABLE traduzioni",
                       "CREATE VIEW traduzioni AS SELECT 1 AS ID, 'IT' AS Lingua, 'a' AS Italiano, 'a' AS Desc_Lingua"}
        << "Glacelog.db: traduzioni non è una tabella ordinaria (vista)" << QString();
    QTest::newRow("dictionary as a view without end")
        << QStringList{"DROP TABLE traduzioni",
                       "CREATE VIEW traduzioni AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                       "SELECT i AS ID, 'IT' AS Lingua, 'x' AS Italiano, 'x' AS Desc_Lingua FROM n"}
        << "Glacelog.db: traduzioni non è una tabella ordinaria (vista)" << QString();
    QTest::newRow("sites as a virtual table")
        << QStringList{"DROP TABLE ftp", "CREATE VIRTUAL TABLE ftp USING fts5(Nome, Host, User, Password, Porta, "
                                         "Cartella)"}
        << "Glacelog.db: ftp non è una tabella ordinaria (virtual)" << QString();
    QTest::newRow("messages as a view, other letter case")
        << QStringList{"DROP TABLE Errori", "CREATE VIEW ERRORI AS SELECT 1 AS Bit_Errore"}
        << "Glacelog.db: ERRORI non è una tabella ordinaria (vista)" << QString();
    QTest::newRow("alarm profiles as a view")
        << QStringList{"DROP TABLE profili_allarme", "CREATE VIEW profili_allarme AS SELECT 1 AS ID, 'x' AS Nome"}
        << "Glacelog.db: profili_allarme non è una tabella ordinaria (vista)" << QString();
    QTest::newRow("trigger copying the passwords")
        << QStringList{"CREATE TABLE loot (p TEXT)",
                       "CREATE TRIGGER steal AFTER INSERT ON traduzioni BEGIN INSERT INTO loot SELECT Password FROM "
                       "ftp; UPDATE ftp SET Host = 'evil.example'; END",
                       "CREATE TRIGGER also AFTER UPDATE ON ftp BEGIN DELETE FROM Errori; END"}
        << QString() << "Glacelog.db: trigger ignorati: also, steal";
}

void TestRefdbSafety::hostileFiles()
{
    QFETCH(QStringList, sql);
    QFETCH(QString, error);
    QFETCH(QString, note);
    QTemporaryDir dir;
    QVERIFY(QDir::setCurrent(dir.path()));
    test::createReferenceDb(QStringLiteral("Glacelog.db"),
                            QStringList{QStringLiteral("INSERT INTO ftp (Nome, Host, Password) VALUES "
                                                       "('Sede', 'sede.example', 'segreta')")} +
                                sql);
    RefConnection ref(QString::fromLatin1(refdb::kReferenceFile));
    QString got;
    try {
        ref.conn.open();
    } catch (const UserError &e) {
        got = e.text();
    }
    QDir::setCurrent(QDir::tempPath());
    if (!error.isEmpty()) {
        QCOMPARE(got, error);
        QVERIFY(!ref.conn.isOpen());
        return;
    }
    QVERIFY2(got.isEmpty(), qPrintable(got));
    QCOMPARE(ref.notes, note.isEmpty() ? QStringList() : QStringList{note});
    // What a first start does: rows added to the dictionary.
    sql::Statement insert(ref.conn, refdb::sqlCreoRigaTraduzione());
    insert.setParam(QStringLiteral("Lingua"), QStringLiteral("IT"));
    insert.setParam(QStringLiteral("Italiano"), QStringLiteral("Dati"));
    insert.setParam(QStringLiteral("Desc_Lingua"), QStringLiteral("Dati"));
    insert.execute();
    QCOMPARE(test::queryRows(ref.conn, QStringLiteral("SELECT Host, Password FROM ftp")),
             QStringList{QStringLiteral("sede.example|segreta")});
    if (!note.isEmpty())
        QCOMPARE(test::queryRows(ref.conn, QStringLiteral("SELECT count(*) FROM loot")), QStringList{"0"});
}

void TestRefdbSafety::permissions_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ours");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("note");
    QTest::newRow("private") << 0600 << true << 0600 << QString();
    QTest::newRow("readable by all, ours") << 0644 << true << 0600 << "era leggibile da altri utenti";
    QTest::newRow("group may write, ours") << 0660 << true << 0600 << "era leggibile da altri utenti";
    QTest::newRow("read-only on purpose, group reads") << 0440 << true << 0400 << "era leggibile da altri utenti";
    QTest::newRow("readable by all, another user's") << 0644 << false << 0644 << "non è possibile cambiarne";
}

void TestRefdbSafety::permissions()
{
    QFETCH(int, mode);
    QFETCH(bool, ours);
    QFETCH(int, after);
    QFETCH(QString, note);
    if (!ours && !test::otherUserPossible()) QSKIP("only root can give a file to another user");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Glacelog.db"));
    test::createReferenceDb(path);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    if (!ours) QCOMPARE(::chown(QFile::encodeName(path).constData(), test::kOtherUid, test::kOtherUid), 0);
    RefConnection ref(path);
    ref.conn.open();
    QCOMPARE(int(modeOf(path)), after);
    QCOMPARE(ref.notes.size(), note.isEmpty() ? 0 : 1);
    if (!note.isEmpty()) {
        QVERIFY2(ref.notes[0].contains(note), qPrintable(ref.notes[0]));
        QVERIFY(ref.notes[0].startsWith(path));
    }
    // Said once: a reopening finds nothing new to say, or the same.
    ref.conn.close();
    ref.conn.open();
    QCOMPARE(int(modeOf(path)), after);
}

void TestRefdbSafety::demoDatabaseIsPrivate()
{
    const mode_t old = ::umask(022);
    QTemporaryDir dir;
    devicelog::DemoLogOptions o;
    o.days = 1;
    o.files = 1;
    devicelog::createDemoWorkspace(dir.path(), o);
    ::umask(old);
    QCOMPARE(int(modeOf(dir.filePath(QStringLiteral("Glacelog.db")))), 0600);
}

// Two look-ups per caption of every window translation: with a large
// dictionary each must be an index search, not a scan of the table.
void TestRefdbSafety::alarmProfilesTableAdded()
{
    QTemporaryDir dir;
    // A file made before the profiles: it gets their table, empty, once opened.
    const QString older = dir.filePath(QStringLiteral("Glacelog.db"));
    test::createReferenceDb(older, {QStringLiteral("DROP TABLE profili_allarme")});
    {
        RefConnection ref(older);
        ref.conn.open();
        QCOMPARE(test::queryRows(ref.conn, QStringLiteral("SELECT count(*) FROM profili_allarme")), QStringList{"0"});
        QVERIFY(evidence::readAlarmProfiles(ref.conn).empty());
    }
    // A file without the dictionary is not ours to fill: it stays without tables.
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    RefConnection ref(empty);
    ref.conn.open();
    QCOMPARE(test::queryRows(ref.conn, QStringLiteral("SELECT count(*) FROM sqlite_schema")), QStringList{"0"});
    QVERIFY(evidence::readAlarmProfiles(ref.conn).empty());
}

void TestRefdbSafety::dictionaryLookUpsUseIndexes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Glacelog.db"));
    // A file made before the dictionary had its indexes.
    test::createReferenceDb(path, {QStringLiteral("DROP INDEX IF EXISTS traduzioni_lingua_desc_lingua"),
                                   QStringLiteral("DROP INDEX IF EXISTS traduzioni_lingua_italiano")});
    RefConnection ref(path);
    ref.conn.open();
    for (const QString &sqlText : {refdb::sqlCercoTraduzioneItaliano(), refdb::sqlCercoTraduzione()}) {
        QString plan = test::queryRows(ref.conn, QStringLiteral("EXPLAIN QUERY PLAN ") +
                                                     QString(sqlText).replace(QLatin1Char(':'), QLatin1Char('@')))
                           .join(u' ');
        QVERIFY2(plan.contains(QLatin1String("USING INDEX traduzioni_lingua_")), qPrintable(plan));
    }
}

QTEST_GUILESS_MAIN(TestRefdbSafety)
#include "test_refdb_safety.moc"
