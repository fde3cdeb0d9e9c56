// The dictionary look-up against a real reference database.
#include "RefStatements.h"
#include "Sqlite.h"
#include "TestSupport.h"
#include "Translation.h"
#include "Errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace gl;

namespace {

// "L|I|D;L|I|D" <-> rows of traduzioni in ID order.
QStringList rowsOf(sql::Connection &c)
{
    // Null and empty both read back as an empty string, so an expected "EN|Carica Letture|" fits a
    // row whose Desc_Lingua is either. Ordering by ID lists the seeded rows first, in the order
    // they were inserted, and any row added by a look-up after them.
    return test::queryRows(c, QStringLiteral("SELECT Lingua, ifnull(Italiano, ''), ifnull(Desc_Lingua, '') "
                                             "FROM traduzioni ORDER BY ID"));
}

// A reference database whose dictionary holds `rows` ("L|I|D", "<null>" for a null).
void createReferenceDb(const QString &path, const QStringList &rows)
{
    // Each row becomes one INSERT, so IDs follow the order of the list. The split keeps empty
    // parts: "EN||" gives the three values 'EN', '' and ''. Values go between quotes as they are,
    // so a row text must hold neither an apostrophe nor a bar.
    QStringList inserts;
    for (const QString &r : rows) {
        QStringList values;
        for (const QString &v : r.split(QLatin1Char('|')))
            values << (v == QLatin1String("<null>") ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(v));
        inserts << QStringLiteral("INSERT INTO traduzioni (Lingua, Italiano, Desc_Lingua) VALUES (%1)")
                       .arg(values.join(QLatin1Char(',')));
    }
    test::createReferenceDb(path, inserts);
}

// Keeps the three statements of the look-up alive between calls, so that a test can call twice
// with the same ones. The connection must have its parameters before this is built and must
// outlive it; declaring it after the connection gives both.
struct Queries {
    explicit Queries(sql::Connection &c)
        : italiano(c, refdb::sqlCercoTraduzioneItaliano()), traduzione(c, refdb::sqlCercoTraduzione()),
          creo(c, refdb::sqlCreoRigaTraduzione())
    {}
    sql::Statement italiano, traduzione, creo;
    // The order counts here: Italian form, translation, then the insert.
    refdb::TranslationQueries q() { return {italiano, traduzione, creo}; }
};

} // namespace

// Each test builds its own database in a temporary directory, so rows added by one look-up never
// reach another test.
class TestTranslation : public QObject {
    Q_OBJECT
private slots:
    void lookUp_data();
    void lookUp();
    void staffEditTakesEffectOnNextCall();
    void readOnlyDictionaryStillTranslates();
    void missingTableReachesCaller();
};

// Both lists of rows use the "L|I|D" form: "before" seeds the table, "after" is what it must hold
// after the first call and still hold after the second.
void TestTranslation::lookUp_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("attuale");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("again"); // the result of a second call

    const QString cl = QStringLiteral("Carica Letture");
    // With nothing found, the text serves as its own Italian form and is added as its own
    // translation.
    QTest::newRow("empty dictionary, IT to IT")
        << QStringList{} << cl << "IT"
        << "IT" << cl << QStringList{"IT|Carica Letture|Carica Letture"} << QString("<same>");
    QTest::newRow("empty dictionary, IT to EN")
        << QStringList{} << cl << "EN"
        << "IT" << cl << QStringList{"EN|Carica Letture|Carica Letture"} << QString("<same>");
    QTest::newRow("EN row found") << QStringList{"EN|Carica Letture|Load readings"} << cl << "EN"
                                  << "IT"
                                  << "Load readings" << QStringList{"EN|Carica Letture|Load readings"}
                                  << QString("<same>");
    // "Load readings" is found among the EN rows and leads to "Carica Letture". No DE row exists
    // for that, so one is added holding the text passed in, while the call itself returns the
    // Italian form. The second call finds the new row and returns "Load readings", which is why
    // the results of the two calls have separate columns.
    QTest::newRow("EN to DE goes through the Italian form")
        << QStringList{"EN|Carica Letture|Load readings"} << "Load readings"
        << "DE"
        << "EN" << cl << QStringList{"EN|Carica Letture|Load readings", "DE|Carica Letture|Load readings"}
        << "Load readings";
    QTest::newRow("EN back to IT") << QStringList{"EN|Carica Letture|Load readings", "IT|Carica Letture|Carica Letture"}
                                   << "Load readings"
                                   << "IT"
                                   << "EN" << cl
                                   << QStringList{"EN|Carica Letture|Load readings", "IT|Carica Letture|Carica Letture"}
                                   << QString("<same>");
    // No EN row shows "120 sec", so the step back to Italian finds nothing and the text itself
    // becomes the key of the new IT row.
    QTest::newRow("run-time text is its own Italian form")
        << QStringList{} << "120 sec"
        << "IT"
        << "EN"
        << "120 sec" << QStringList{"IT|120 sec|120 sec"} << QString("<same>");
    // The empty text is a key like any other: it gets a row once, and the next case shows that the
    // row is found again.
    QTest::newRow("empty text") << QStringList{} << ""
                                << "EN"
                                << "IT"
                                << "" << QStringList{"EN||"} << QString("<same>");
    QTest::newRow("empty text found again") << QStringList{"EN||"} << ""
                                            << "EN"
                                            << "IT"
                                            << "" << QStringList{"EN||"} << QString("<same>");
    QTest::newRow("empty translation gives the Italian form")
        << QStringList{"EN|Carica Letture|"} << cl << "EN"
        << "IT" << cl << QStringList{"EN|Carica Letture|"} << QString("<same>");
    // The row counts as found, so nothing is added; the null only appears as an empty field in the
    // rows read back.
    QTest::newRow("null translation gives the Italian form")
        << QStringList{"EN|Carica Letture|<null>"} << cl << "EN"
        << "IT" << cl << QStringList{"EN|Carica Letture|"} << QString("<same>");
    // "Same" could lead to Primo or Secondo. The row inserted first decides, and the IT row of
    // Primo then gives the result.
    QTest::newRow("duplicate shown texts: the first row wins")
        << QStringList{"EN|Primo|Same", "EN|Secondo|Same", "IT|Primo|Primo", "IT|Secondo|Secondo"} << "Same"
        << "IT"
        << "EN"
        << "Primo" << QStringList{"EN|Primo|Same", "EN|Secondo|Same", "IT|Primo|Primo", "IT|Secondo|Secondo"}
        << QString("<same>");
    QTest::newRow("language codes match exactly")
        << QStringList{"en|Carica Letture|Load readings"} << cl << "EN"
        << "IT" << cl << QStringList{"en|Carica Letture|Load readings", "EN|Carica Letture|Carica Letture"}
        << QString("<same>");
}

void TestTranslation::lookUp()
{
    QFETCH(QStringList, before);
    QFETCH(QString, testo);
    QFETCH(QString, target);
    QFETCH(QString, attuale);
    QFETCH(QString, expected);
    QFETCH(QStringList, after);
    QFETCH(QString, again);
    // The marker stands for the first result, which leaves an empty string free to be a real
    // expectation, as in the empty text cases.
    if (again == QLatin1String("<same>")) again = expected;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Glacelog.db"));
    createReferenceDb(path, before);
    sql::Connection c;
    c.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + path);
    Queries q(c);
    // The rows are compared between the two calls, so a row added by the first is told apart from
    // one added by the second.
    QCOMPARE(refdb::TraduciStringa(q.q(), testo, target, attuale), expected);
    QCOMPARE(rowsOf(c), after);
    // No cache: a second call reads the row the first one added, and adds nothing.
    QCOMPARE(refdb::TraduciStringa(q.q(), testo, target, attuale), again);
    QCOMPARE(rowsOf(c), after);
}

void TestTranslation::staffEditTakesEffectOnNextCall()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Glacelog.db"));
    createReferenceDb(path, {});
    sql::Connection c;
    c.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + path);
    Queries q(c);
    // This call also adds the row EN|Dati|Dati. Without it the UPDATE below would have nothing to
    // change.
    QCOMPARE(refdb::TraduciStringa(q.q(), QStringLiteral("Dati"), QStringLiteral("EN"), QStringLiteral("IT")),
             QStringLiteral("Dati"));
    // The edit goes through the same connection and the statements are not rebuilt, so the next
    // result shows that the row is read afresh.
    c.exec(QStringLiteral("UPDATE traduzioni SET Desc_Lingua = 'Data' WHERE Lingua = 'EN'"));
    QCOMPARE(refdb::TraduciStringa(q.q(), QStringLiteral("Dati"), QStringLiteral("EN"), QStringLiteral("IT")),
             QStringLiteral("Data"));
}

void TestTranslation::readOnlyDictionaryStillTranslates()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Glacelog.db"));
    createReferenceDb(path, {QStringLiteral("EN|Dati|Data")});
    {
        // A dictionary that refuses every insert, whoever runs the test (file
        // modes do not stop root).
        sql::Connection w;
        // The trigger has to be in place before the file permissions are taken away, since
        // creating it writes to the file. The inner block ends this connection before the hash is
        // taken.
        w.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + path);
        w.exec(QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON traduzioni "
                              "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END"));
    }
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    // Taken once the set-up has finished writing, so that a difference at the end can only come
    // from the look-ups.
    const QByteArray before = test::fileHash(path);
    sql::Connection c;
    c.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + path);
    Queries q(c);
    // "Grafici" has no EN row, so the look-up tries to add one and the trigger aborts it. The text
    // must come back all the same, without an exception.
    QCOMPARE(refdb::TraduciStringa(q.q(), QStringLiteral("Grafici"), QStringLiteral("EN"), QStringLiteral("IT")),
             QStringLiteral("Grafici"));
    // A row that exists is still found after the refused insert, with the same statements.
    QCOMPARE(refdb::TraduciStringa(q.q(), QStringLiteral("Dati"), QStringLiteral("EN"), QStringLiteral("IT")),
             QStringLiteral("Data"));
    QCOMPARE(rowsOf(c), QStringList{QStringLiteral("EN|Dati|Data")});
    // The connection is closed first, so the hash compares the file as it is left behind.
    c.close();
    QCOMPARE(test::fileHash(path), before);
}

// Only a failed insert is tolerated; a failed read is an error for the caller. The statements are
// built outside the checked expression, so building them must succeed without the table and the
// exception must come from the look-up itself.
void TestTranslation::missingTableReachesCaller()
{
    QTemporaryDir dir;
    sql::Connection c;
    c.params() << QStringLiteral("DriverID=SQLite")
               << (QStringLiteral("Database=") + dir.filePath(QStringLiteral("x.db")));
    Queries q(c);
    QVERIFY_THROWS_EXCEPTION(
        UserError, refdb::TraduciStringa(q.q(), QStringLiteral("Dati"), QStringLiteral("EN"), QStringLiteral("IT")));
}

// No application object is created, so the look-up has to work without one.
QTEST_APPLESS_MAIN(TestTranslation)
#include "test_translation.moc"
