// The demo workspace that ./run creates: what its reference database and
// device logs hold, and that it never overwrites a workspace.
#include "DemoLogs.h"
#include "Errors.h"
#include "ReferenceSchema.h"
#include "Sqlite.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <sqlite3.h>

using namespace gl;

namespace {

// The first column of every row of a query, as text.
QStringList column(const QString &path, const QString &sqlText)
{
    // Opened read-only, so no query here can change the database whose hash
    // anExistingWorkspaceIsKept compares.
    sql::Connection c(QString(), sql::Connection::Mode::ReadOnly);
    c.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + path);
    c.open();
    sql::Prepared st(c.handle(), sqlText);
    QStringList out;
    while (sqlite3_step(st.get()) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0)));
    return out;
}

// Reads the first row only. A query without rows, or with NULL in that row, gives an empty text
// and so 0.0.
double number(const QString &path, const QString &sqlText) { return column(path, sqlText).value(0).toDouble(); }

} // namespace

// The slots run in the order declared and share one workspace, built once by initTestCase. A
// failure there skips all the tests, since they depend on its summary and database.
class TestDemo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        devicelog::DemoLogOptions o;
        // logsCoverAWeekInSeveralFiles counts on these 7 days, so change both together.
        o.days = 7;
        summary = devicelog::createDemoWorkspace(dir.path(), o);
        ref = dir.filePath(QStringLiteral("Glacelog.db"));
    }
    void builtInSchemaIsTheSchemaFile();
    void referenceDatabaseRows_data();
    void referenceDatabaseRows();
    void logsCoverAWeekInSeveralFiles();
    void readingsShowWhatTheDemoIsFor_data();
    void readingsShowWhatTheDemoIsFor();
    void anExistingWorkspaceIsKept();

private:
    // Deletes the workspace when the test object goes, so it has to live as long as the paths in
    // summary and ref are used.
    QTemporaryDir dir;
    devicelog::DemoLogSummary summary;
    QString ref;
};

void TestDemo::builtInSchemaIsTheSchemaFile()
{
    QFile f(test::sourceDir() + QStringLiteral("/schema/Glacelog.sql"));
    // Opened without the Text flag, so line endings count in the comparison as they are stored.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(referenceSchemaSql(), QString::fromUtf8(f.readAll()));
}

void TestDemo::referenceDatabaseRows_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // The sort fixes the row order, because the lists are compared element by element.
    QTest::newRow("message families and languages")
        << "select distinct Tipologia || '/' || Lingua from Errori order by 1"
        << QStringList{"MONITOR/EN", "MONITOR/IT", "VANO/EN", "VANO/IT"};
    QTest::newRow("high temperature alarm at bit 1")
        << "select Bit_Errore from Errori where Tipologia = 'VANO' and Lingua = 'IT' and Bit_Numero = 28"
        << QStringList{"Allarme alta temperatura"};
    QTest::newRow("mains failure in English")
        << "select Bit_Errore from Errori where Tipologia = 'MONITOR' and Lingua = 'EN' and Bit_Numero = 28"
        << QStringList{"Mains power failure"};
    QTest::newRow("translations") << "select Desc_Lingua from traduzioni where Lingua = 'EN' and Italiano = 'Grafici'"
                                  << QStringList{"Charts"};
    // There is no where clause, so the one-element list also requires that the table holds exactly
    // one row.
    QTest::newRow("one site on this machine")
        << "select Nome || ' ' || Host || ':' || Porta || ' ' || Cartella from ftp"
        << QStringList{"Demo 127.0.0.1:22 /logs"};
}

void TestDemo::referenceDatabaseRows()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QCOMPARE(column(ref, query), expected);
}

void TestDemo::logsCoverAWeekInSeveralFiles()
{
    // With at least two files, the check between consecutive files below compares at least one
    // pair.
    QVERIFY(summary.files.size() > 1);
    // Equal counts mean that the folder holds no log file beyond those the summary lists.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("logs"))).entryList({QStringLiteral("logdb*.db")}, QDir::Files).size(),
             summary.files.size());
    int rows = 0;
    QString previousLast;
    // Each file is compared only with the one before it, so the summary has to list the files from
    // oldest to newest.
    for (const QString &f : summary.files) {
        rows += int(number(f, QStringLiteral("select count(*) from log")));
        // The reading with the lowest id must be later than the latest time in the previous file.
        // The comparison is of texts, which follows time for dates written year first, and being
        // strict it also rejects a reading repeated across two files.
        const QString first = column(f, QStringLiteral("select Data from log order by id limit 1")).value(0);
        if (!previousLast.isEmpty()) QVERIFY(first > previousLast); // consecutive stretches
        previousLast = column(f, QStringLiteral("select max(Data) from log")).value(0);
        // Every 30 s, no gap inside a file.
        QCOMPARE(number(f, QStringLiteral("select count(*) from log a join log b on b.id = a.id + 1 "
                                          "where strftime('%s', b.Data) - strftime('%s', a.Data) <> 30")),
                 0.0);
    }
    // One reading every 30 s makes 2 a minute and 2880 a day, so 7 days hold 20160 over all the
    // files.
    QCOMPARE(rows, 7 * 2880);
    QCOMPARE(summary.readings, rows);
}

void TestDemo::readingsShowWhatTheDemoIsFor_data()
{
    QTest::addColumn<QString>("query"); // per file: counts are summed, anything else averaged
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    // Both limits are inclusive, so 0 to 0 asks for no such row at all.
    QTest::newRow("two compartments everywhere") << "select count(*) from log where address_B <> '02'" << 0.0 << 0.0;
    // Counts readings with the door open, not openings: 10 to 40 readings of 30 s are 5 to 20
    // minutes.
    QTest::newRow("door A opened") << "select count(*) from log where door >= 1" << 10.0 << 40.0;
    QTest::newRow("door B opened") << "select count(*) from log where door_B >= 1" << 10.0 << 40.0;
    QTest::newRow("one blackout of some minutes")
        << "select count(*) from log where assenza_rete >= 1" << 20.0 << 200.0;
    QTest::newRow("events on compartment A") << "select count(*) from log where eventi_A <> 0" << 3.0 << 200.0;
    QTest::newRow("events on the monitor") << "select count(*) from log where eventi_monitor <> 0" << 3.0 << 200.0;
    QTest::newRow("no events on compartment B") << "select count(*) from log where eventi_B <> 0" << 0.0 << 0.0;
    // Readings during the blackout are left out, so they cannot pull the average away from the set
    // point.
    QTest::newRow("S1 around its set point")
        << "select avg(s1 - setpoint) from log where assenza_rete = 0" << -1.0 << 1.5;
    QTest::newRow("S1 B around its set point")
        << "select avg(s1_B - setpoint_B) from log where assenza_rete = 0" << -1.0 << 1.5;
    // The spread is taken within each file and then averaged, so it is not the spread of the whole
    // week.
    QTest::newRow("S1 cycles") << "select max(s1) - min(s1) from log where assenza_rete = 0" << 2.0 << 8.0;
}

void TestDemo::readingsShowWhatTheDemoIsFor()
{
    QFETCH(QString, query);
    QFETCH(double, low);
    QFETCH(double, high);
    double v = 0;
    for (const QString &f : summary.files) v += number(f, query);
    // The choice rests on the exact start of the query text: a count written in another way would
    // be averaged.
    if (!query.startsWith(QLatin1String("select count("))) v /= summary.files.size();
    QVERIFY2(v >= low && v <= high, qPrintable(QString::number(v)));
}

void TestDemo::anExistingWorkspaceIsKept()
{
    // Taken before the second call, which has to throw because initTestCase already filled this
    // folder. Equal hashes then show that the refusal came before any write to the reference
    // database.
    const QByteArray before = test::fileHash(ref);
    QVERIFY_THROWS_EXCEPTION(UserError, devicelog::createDemoWorkspace(dir.path()));
    QCOMPARE(test::fileHash(ref), before);
}

QTEST_APPLESS_MAIN(TestDemo)
#include "test_demo.moc"
