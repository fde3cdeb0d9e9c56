// The chart table built for a date range: which readings it takes, how it
// reshapes them, and where it leaves the log's cursor.
#include "ChartExport.h"
#include "ChartTable.h"
#include "ChartTableBuild.h"
#include "LogFixture.h"

#include <QtTest>

using namespace gl;

namespace {
// A date here is a double with the day in the whole part, so D + 1 is the next midnight and ranges
// can be given as D and D + 3.
const double D = dt::fromParts(2020, 7, 11); // the day most cases turn on
// Adds the time as a fraction of a day's 86400 seconds: at(D, 12) is D + 0.5. Readings and
// expected dates both go through it, so they come from the same arithmetic.
double at(double day, int h, int m = 0, int s = 0) { return day + (h * 3600 + m * 60 + s) / 86400.0; }

// Chart fields that are filled or left null together, depending on the reading's address_B. These
// are the chart's spellings; the log writes some of them differently, such as s1_B for S1_B.
const QStringList kCompartmentB = {
    "S1_B",           "S2_B",           "S3_B",   "setpoint_B", "watt_B", "tensione_B", "rh_B", "high_temp_lim_B",
    "low_temp_lim_B", "assenza_rete_B", "door_B", "eventi_B",
};

// Walks order(), so the dates come out in the chart's index order rather than the order of
// storage. The table is const and read by row number, which leaves its cursor alone.
QList<double> chartDates(const MemTable &chart)
{
    QList<double> out;
    const int f = chart.fieldByName(u"Data");
    for (int r : chart.order()) out << chart.floatAt(r, f);
    return out;
}
} // namespace

class TestChartTable : public QObject {
    Q_OBJECT
private slots:
    void range_data();
    void range();
    void valueRules_data();
    void valueRules();
    void compartmentBRule_data();
    void compartmentBRule();
    void standInsBreakTheLine_data();
    void standInsBreakTheLine();
    void runTwiceGivesTheSameTable();
    void viewsResumedAndNothingSignalledDuringTheCopy();
    void titleLinesUseTheRegionalSeparator();
    void proposedImageName();
    void jpegExtension_data();
    void jpegExtension();
};

// Each row gives the readings, the range asked for, the dates expected in the chart, and the state
// of the log's cursor afterwards. start and end are whole days, and the end day counts up to and
// including its closing midnight, end + 1.
void TestChartTable::range_data()
{
    QTest::addColumn<QList<double>>("readings"); // in append order
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<QList<double>>("expected");
    QTest::addColumn<double>("cursorAt"); // Data of the row the cursor stands on
    QTest::addColumn<bool>("eof");

    // Readings on both edges: 30 seconds before the day, its first instant, noon, the midnight
    // that closes it, and 30 seconds after that.
    const QList<double> day = {at(D - 1, 23, 59, 30), at(D, 0), at(D, 12), at(D + 1, 0), at(D + 1, 0, 0, 30)};
    // With start and end both D, the limits are D and D + 1, both included. The copy stops at
    // 00:00:30 of the next day, the first reading beyond, and the cursor stays there with eof
    // false.
    QTest::newRow("same day takes up to the reading at 24 h")
        << day << D << D << QList<double>{at(D, 0), at(D, 12), at(D + 1, 0)} << at(D + 1, 0, 0, 30) << false;
    // No reading reaches D + 3, so the search for the start runs off the end: eof is true and the
    // cursor rests on the last reading.
    QTest::newRow("start more than a day after end")
        << day << D + 3 << D << QList<double>{} << at(D + 1, 0, 0, 30) << true;
    // Here a reading does lie past the start, D + 2 at 01:00, but it is already beyond the upper
    // limit D + 1. Nothing is copied, yet eof is false, unlike the row above.
    QTest::newRow("start two days after end, readings on the start day")
        << QList<double>{at(D, 1), at(D + 2, 1)} << D + 2 << D << QList<double>{} << at(D + 2, 1) << false;
    // With no row to stand on, the log's Data reads as 0, hence the 0.0 for the cursor.
    QTest::newRow("empty log") << QList<double>{} << D << D << QList<double>{} << 0.0 << true;
    QTest::newRow("every reading before the start")
        << QList<double>{at(D - 2, 5), at(D - 1, 5)} << D << D + 5 << QList<double>{} << at(D - 1, 5) << true;
    QTest::newRow("loop runs off the end: cursor on the last reading")
        << QList<double>{at(D, 5), at(D, 6)} << D << D + 5 << QList<double>{at(D, 5), at(D, 6)} << at(D, 6) << true;
    // Appended as D + 1, D 09:00, D - 1, D 02:00, but walked by date: D - 1 is skipped, 02:00 and
    // 09:00 are taken, and D + 1 at 03:00 ends the copy.
    QTest::newRow("readings appended out of order come in index order")
        << QList<double>{at(D + 1, 3), at(D, 9), at(D - 1, 1), at(D, 2)} << D << D << QList<double>{at(D, 2), at(D, 9)}
        << at(D + 1, 3) << false;
}

void TestChartTable::range()
{
    QFETCH(QList<double>, readings);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(QList<double>, expected);
    QFETCH(double, cursorAt);
    QFETCH(bool, eof);

    auto log = devicelog::makeLogTable();
    for (double d : readings) test::addReading(*log, d);
    auto chart = chart::makeChartTable();
    chart::buildChartTable(*log, *chart, start, end);

    QCOMPARE(chartDates(*chart), expected);
    QCOMPARE(log->eof(), eof);
    // Even at eof the log still yields a current row, the last reading, so this check holds for
    // both outcomes.
    QCOMPARE(log->asFloat(log->fieldByName(u"Data")), cursorAt);
}

// Every row is one log value and what it becomes in the chart. Doors and events turn into marks, 1
// for a positive value and null otherwise; the other fields keep a number, and a null in the log
// becomes 0.
void TestChartTable::valueRules_data()
{
    QTest::addColumn<QString>("logField");
    QTest::addColumn<QVariant>("logValue");
    QTest::addColumn<QString>("chartField");
    QTest::addColumn<QVariant>("expected"); // null QVariant: the field stays null

    const QVariant null;
    QTest::newRow("door 3 marks") << "door" << QVariant(3) << "door" << QVariant(1);
    QTest::newRow("door 1 marks") << "door" << QVariant(1) << "door" << QVariant(1);
    QTest::newRow("door 0 no mark") << "door" << QVariant(0) << "door" << null;
    QTest::newRow("door -1 no mark") << "door" << QVariant(-1) << "door" << null;
    QTest::newRow("door null no mark") << "door" << null << "door" << null;
    // The chart field has no _A suffix, so the log's eventi_A lands in eventi, as rh_A does in rh.
    QTest::newRow("eventi_A 7 marks") << "eventi_A" << QVariant(7) << "eventi" << QVariant(1);
    QTest::newRow("eventi_A -1 no mark") << "eventi_A" << QVariant(-1) << "eventi" << null;
    QTest::newRow("eventi_monitor 2 marks") << "eventi_monitor" << QVariant(2) << "eventi_monitor" << QVariant(1);
    QTest::newRow("eventi_monitor 0 no mark") << "eventi_monitor" << QVariant(0) << "eventi_monitor" << null;
    QTest::newRow("door_B 3 marks") << "door_B" << QVariant(3) << "door_B" << QVariant(1);
    QTest::newRow("door_B 0 no mark") << "door_B" << QVariant(0) << "door_B" << null;
    QTest::newRow("eventi_B 1 marks") << "eventi_B" << QVariant(1) << "eventi_B" << QVariant(1);
    QTest::newRow("eventi_B -1 no mark") << "eventi_B" << QVariant(-1) << "eventi_B" << null;
    // Millivolts become whole volts by dropping the fraction, not by rounding: 12999 gives 12, not
    // 13.
    QTest::newRow("battery 12999 mV is 12 V") << "tensione_batt" << QVariant(12999) << "tensione_batt" << QVariant(12);
    // Truncation goes towards zero, so -1.5 V gives -1; rounding down would give -2.
    QTest::newRow("battery -1500 mV is -1 V") << "tensione_batt" << QVariant(-1500) << "tensione_batt" << QVariant(-1);
    // Unlike a door, a blackout of 0 is stored as 0 and not as null.
    QTest::newRow("blackout copied as a number") << "assenza_rete" << QVariant(0) << "assenza_rete" << QVariant(0);
    QTest::newRow("blackout 1") << "assenza_rete" << QVariant(1) << "assenza_rete" << QVariant(1);
    QTest::newRow("rh from rh_A") << "rh_A" << QVariant(55) << "rh" << QVariant(55);
    QTest::newRow("S1 not rounded") << "s1" << QVariant(-18.123456789) << "S1" << QVariant(-18.123456789);
    QTest::newRow("null S1 reads 0") << "s1" << null << "S1" << QVariant(0.0);
    QTest::newRow("tensione_B kept unscaled") << "tensione_B" << QVariant(231) << "tensione_B" << QVariant(231.0);
    QTest::newRow("assenza_rete_B left null in the log is 0")
        << "assenza_rete_B" << null << "assenza_rete_B" << QVariant(0);
    QTest::newRow("S1_B") << "s1_B" << QVariant(-3.5) << "S1_B" << QVariant(-3.5);
}

void TestChartTable::valueRules()
{
    QFETCH(QString, logField);
    QFETCH(QVariant, logValue);
    QFETCH(QString, chartField);
    QFETCH(QVariant, expected);

    auto log = devicelog::makeLogTable();
    // The reading carries address "02" in every row, since without it the compartment-B rows would
    // find null fields whatever the log value.
    test::addReading(*log, at(D, 10), {{"address_B", "02"}, {logField, logValue}});
    auto chart = chart::makeChartTable();
    chart::buildChartTable(*log, *chart, D, D);

    QCOMPARE(chart->recordCount(), 1);
    const int f = chart->fieldByName(chartField);
    const int row = chart->rowAt(0);
    // Null is checked apart from the value, because "no mark" and 0 are different results: door 0
    // must be null, while a null S1 must be a real 0.
    QCOMPARE(chart->isNullAt(row, f), expected.isNull());
    if (!expected.isNull()) QCOMPARE(chart->floatAt(row, f), expected.toDouble());
}

void TestChartTable::standInsBreakTheLine_data()
{
    QTest::addColumn<QString>("logField");
    QTest::addColumn<QString>("chartField");
    QTest::newRow("S1") << "s1"
                        << "S1";
    QTest::newRow("TS2") << "TS2"
                         << "TS2";
    QTest::newRow("low limit") << "low_temp_lim"
                               << "low_temp_lim";
    QTest::newRow("S1 of compartment B") << "s1_B"
                                         << "S1_B";
    QTest::newRow("blackout") << "assenza_rete"
                              << "assenza_rete";
}

// A 0 the import stored for a device null is no reading: the chart leaves it
// null (a break in the line); a 0 the device wrote is charted as 0.
void TestChartTable::standInsBreakTheLine()
{
    QFETCH(QString, logField);
    QFETCH(QString, chartField);
    auto log = devicelog::makeLogTable();
    const int f = log->fieldByName(logField);
    for (int i = 0; i < 2; ++i) {
        log->append();
        log->setFloat(log->fieldByName(u"Data"), at(D, 10, i));
        log->setText(log->fieldByName(u"address_B"), QStringLiteral("02"));
        log->setFloat(f, 0.0);
        if (i == 1) log->setMissing(f);
        log->post();
    }
    QVERIFY(!log->isMissingAt(log->rowAt(0), f));
    QVERIFY(log->isMissingAt(log->rowAt(1), f));
    QCOMPARE(log->floatAt(log->rowAt(1), f), 0.0); // the grid still reads 0
    auto chart = chart::makeChartTable();
    chart::buildChartTable(*log, *chart, D, D);
    QCOMPARE(chart->recordCount(), 2);
    const int c = chart->fieldByName(chartField);
    QVERIFY(!chart->isNullAt(chart->rowAt(0), c));
    QCOMPARE(chart->floatAt(chart->rowAt(0), c), 0.0);
    QVERIFY(chart->isNullAt(chart->rowAt(1), c));
}

// Only the exact text "02" means the reading has a compartment B; a missing zero, a blank on
// either side, an empty text or a null all mean it has not.
void TestChartTable::compartmentBRule_data()
{
    QTest::addColumn<QVariant>("addressB");
    QTest::addColumn<bool>("hasB");
    QTest::newRow("02") << QVariant("02") << true;
    QTest::newRow("a lone 2") << QVariant("2") << false;
    QTest::newRow("02 with a leading blank") << QVariant(" 02") << false;
    QTest::newRow("02 with a trailing blank") << QVariant("02 ") << false;
    QTest::newRow("empty") << QVariant("") << false;
    QTest::newRow("null") << QVariant() << false;
}

void TestChartTable::compartmentBRule()
{
    QFETCH(QVariant, addressB);
    QFETCH(bool, hasB);

    QVariantMap values = {{"address_B", addressB}};
    // Any positive number would do: 4 passes through the plain fields and becomes a mark of 1 in
    // door_B and eventi_B. assenza_rete_B is left out on purpose, to stay null in the log.
    for (const char *f : {"s1_B", "s2_B", "s3_B", "setpoint_B", "watt_B", "tensione_B", "rh_B", "high_temp_lim_B",
                          "low_temp_lim_B", "door_B", "eventi_B"})
        values.insert(QString::fromLatin1(f), 4);
    auto log = devicelog::makeLogTable();
    test::addReading(*log, at(D, 10), values);
    auto chart = chart::makeChartTable();
    chart::buildChartTable(*log, *chart, D, D);

    QCOMPARE(chart->recordCount(), 1);
    const int row = chart->rowAt(0);
    for (const QString &f : kCompartmentB) {
        const int i = chart->fieldByName(f);
        // Each field must be null exactly when compartment B is absent.
        QVERIFY2(chart->isNullAt(row, i) != hasB, qPrintable(f));
        // assenza_rete_B is exempt because the log has no value for it, so with a compartment B it
        // is 0.
        if (hasB && f != QLatin1String("assenza_rete_B")) QVERIFY2(chart->floatAt(row, i) >= 1, qPrintable(f));
    }
    // Compartment A fields do not depend on it.
    QVERIFY(!chart->isNullAt(row, chart->fieldByName(u"S1")));
}

// A second build must replace the first one's rows, not add to them, and must not depend on where
// the first left the log's cursor.
void TestChartTable::runTwiceGivesTheSameTable()
{
    auto log = devicelog::makeLogTable();
    for (int i = 0; i < 50; ++i)
        test::addReading(*log, at(D, 0, i),
                         {{"s1", -20 + i * 0.1},
                          {"door", i % 7 == 0 ? 1 : 0},
                          {"address_B", "02"},
                          {"s1_B", 2.5},
                          {"tensione_batt", 12000 + i}});
    auto chart = chart::makeChartTable();
    // Takes every field of every row in index order, so a difference in any column shows up, null
    // marks included.
    const auto snapshot = [&] {
        QList<QVariantList> rows;
        for (int r : chart->order()) {
            QVariantList v;
            for (int f = 0; f < chart->fieldCount(); ++f) v << chart->valueAt(r, f);
            rows << v;
        }
        return rows;
    };
    chart::buildChartTable(*log, *chart, D, D);
    const auto once = snapshot();
    // Without this count, two empty charts would pass as equal.
    QCOMPARE(once.size(), 50);
    chart::buildChartTable(*log, *chart, D, D);
    QCOMPARE(snapshot(), once);
}

void TestChartTable::viewsResumedAndNothingSignalledDuringTheCopy()
{
    auto log = devicelog::makeLogTable();
    for (int i = 0; i < 10; ++i) test::addReading(*log, at(D, i));
    auto chart = chart::makeChartTable();
    // The spies are attached after the readings are added, so they count only what the build
    // itself signals.
    QSignalSpy logResets(log.get(), &MemTable::dataReset);
    QSignalSpy logMoves(log.get(), &MemTable::cursorMoved);
    QSignalSpy chartResets(chart.get(), &MemTable::dataReset);
    chart::buildChartTable(*log, *chart, D, D);
    // Views still disabled here would mean a disable without its matching enable.
    QVERIFY(!log->controlsDisabled());
    QVERIFY(!chart->controlsDisabled());
    // One refresh each when the views come back, not one per copied row.
    QCOMPARE(chartResets.count(), 1);
    QCOMPARE(logResets.count(), 1);
    QCOMPARE(logMoves.count(), 1);
}

// The separator comes from the system's regional settings, so the expected text is built with it
// instead of being written out.
void TestChartTable::titleLinesUseTheRegionalSeparator()
{
    const QChar sep = dt::regionalDateSeparator();
    // The middle piece joins the end of the first date to the start of the second: with "/" the
    // result is 11/07/2020 - 14/07/2020.
    const QString expected = QStringList{"11", "07", "2020 - 14", "07", "2020"}.join(sep);
    QCOMPARE(chart::chartTitleLines(QStringLiteral("GL-900"), D, D + 3), (QStringList{"GL-900", expected}));
}

// The file name has hyphens under any regional setting; a slash as separator would split it into
// folders.
void TestChartTable::proposedImageName()
{
    QCOMPARE(chart::proposedImageName(D, D + 3), QStringLiteral("Export grafico 11-07-2020 al 14-07-2020.jpg"));
    const FileDialogRequest req = chart::imageSaveRequest(D, D + 3);
    QCOMPARE(req.defaultExt, QStringLiteral("jpg"));
    QCOMPARE(req.filter, QStringLiteral("Image |*.jpg"));
    QVERIFY(req.overwritePrompt);
}

// A known image extension is kept as typed, whatever its case. Anything else is added to, never
// replaced: grafico.v2 becomes grafico.v2.jpg, and a trailing dot is not doubled.
void TestChartTable::jpegExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "/tmp/a/grafico"
                                  << "/tmp/a/grafico.jpg";
    QTest::newRow("trailing dot") << "/tmp/a/grafico."
                                  << "/tmp/a/grafico.jpg";
    QTest::newRow("jpg kept") << "/tmp/a/grafico.jpg"
                              << "/tmp/a/grafico.jpg";
    QTest::newRow("jpeg kept") << "/tmp/a/grafico.jpeg"
                               << "/tmp/a/grafico.jpeg";
    QTest::newRow("png kept") << "/tmp/a/grafico.png"
                              << "/tmp/a/grafico.png";
    QTest::newRow("PNG in capitals kept") << "/tmp/a/grafico.PNG"
                                          << "/tmp/a/grafico.PNG";
    QTest::newRow("an extension of no image format gets .jpg") << "/tmp/a/grafico.v2"
                                                               << "/tmp/a/grafico.v2.jpg";
    // The extension is looked for in the file name alone; the dot in a.b must not count as one.
    QTest::newRow("dot in a folder name only") << "/tmp/a.b/grafico"
                                               << "/tmp/a.b/grafico.jpg";
}

void TestChartTable::jpegExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QCOMPARE(chart::withImageExtension(typed), written);
    // The format follows the final name: png in either case gives "png", while .jpg and .jpeg both
    // give "jpg".
    QCOMPARE(chart::imageFormatOf(written), QByteArray(written.endsWith("png", Qt::CaseInsensitive) ? "png" : "jpg"));
}

// Runs the tests without an application object, so a case added here must not need one, as widgets
// do.
QTEST_APPLESS_MAIN(TestChartTable)
#include "test_chart_table.moc"
