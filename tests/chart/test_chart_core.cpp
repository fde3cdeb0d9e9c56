// The chart's logic without a window: the state lanes' bands, logging gaps,
// the read-out's nearest reading and values, the range checks and limits,
// and the link between chart rows and the log's readings.
#include "ChartBands.h"
#include "ChartEvidence.h"
#include "ChartExport.h"
#include "ChartLink.h"
#include "ChartRange.h"
#include "ChartReadout.h"
#include "ChartSeries.h"
#include "ChartTable.h"
#include "ChartTableBuild.h"
#include "ValueRangeIndex.h"
#include "LogFixture.h"

#include <QtTest>
#include <cmath>

using namespace gl;
using chart::Band;

Q_DECLARE_METATYPE(std::vector<Band>)

namespace {
const double D = dt::fromParts(2025, 11, 6);
const double N = std::nan("");
double at(double day, int h, int m = 0, int s = 0) { return day + (h * 3600 + m * 60 + s) / 86400.0; }

// A chart table of readings dated `dates`, built from a log as "Creo Grafico" does.
struct Charted {
    std::unique_ptr<MemTable> log = devicelog::makeLogTable();
    std::unique_ptr<MemTable> chart = chart::makeChartTable();
    explicit Charted(const QList<double> &dates, const QList<QVariantMap> &values = {})
    {
        for (qsizetype i = 0; i < dates.size(); ++i) test::addReading(*log, dates[i], values.value(i));
        chart::buildChartTable(*log, *chart, std::floor(dates.value(0)), std::floor(dates.value(dates.size() - 1)));
    }
};
} // namespace

class TestChartCore : public QObject {
    Q_OBJECT
private slots:
    void shownRange_data();
    void shownRange();
    void imageFooter();
    void stateBands_data();
    void stateBands();
    void stateBandsOfTheChartTable();
    void gaps();
    void nearestRow_data();
    void nearestRow();
    void readoutValues();
    void rangeRefusal();
    void keyRangeClamped_data();
    void keyRangeClamped();
    void zoomStaysWithinTheReadings();
    void chartRowsAndLogPositions();
    void fourDigitYears_data();
    void fourDigitYears();
    void excursionsOnTheChartRows();
    void valueRangeOfAStretch();
    void coloursDistinguishable();
    void episodeWithItsMargin_data();
    void episodeWithItsMargin();
};

void TestChartCore::shownRange_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QString>("text");
    const QString day6 = dt::formatDmySlash(D), day7 = dt::formatDmySlash(D + 1);
    // Every reading in view (the axis a little wider, as after "No Zoom"): the charted days.
    QTest::newRow("whole") << 0.0 << 4.0 << day6 + " - " + day7;
    QTest::newRow("wider") << -0.5 << 4.5 << day6 + " - " + day7;
    // A zoomed view: its first and last reading, wall-clock time, no zone.
    QTest::newRow("zoomed") << 0.5 << 3.2 << day6 + " 11:00:00 - " + day7 + " 09:30:05";
    QTest::newRow("from the first") << 0.0 << 2.0 << day6 + " 10:00:00 - " + day6 + " 23:59:59";
    QTest::newRow("to the last") << 2.0 << 4.0 << day6 + " 23:59:59 - " + day7 + " 18:00:00";
}

void TestChartCore::shownRange()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(QString, text);
    const Charted c({at(D, 10), at(D, 11), at(D, 23, 59, 59), at(D + 1, 9, 30, 5), at(D + 1, 18)});
    QCOMPARE(c.chart->recordCount(), 5);
    QCOMPARE(chart::shownRangeText(*c.chart, lower, upper, D, D + 1), text);
}

void TestChartCore::imageFooter()
{
    const QDateTime at(QDate(2025, 11, 7), QTime(8, 9, 10));
    QCOMPARE(chart::imageFooterText(QStringLiteral("PC-1"), at),
             QStringLiteral("Product Code PC-1 - Generato il 07/11/2025 08:09:10"));
    QCOMPARE(chart::imageFooterText(QStringLiteral("PC-1"), at, [](const QString &it) { return it.toUpper(); }),
             QStringLiteral("PRODUCT CODE PC-1 - GENERATO IL 07/11/2025 08:09:10"));
}

void TestChartCore::stateBands_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<std::vector<Band>>("bands");
    QTest::newRow("empty") << QList<double>{} << std::vector<Band>{};
    QTest::newRow("never") << QList<double>{0, 0, N, 0} << std::vector<Band>{};
    QTest::newRow("first reading only") << QList<double>{1, 0, 0} << std::vector<Band>{{0, 0}};
    QTest::newRow("last reading only") << QList<double>{0, 0, 1} << std::vector<Band>{{2, 2}};
    QTest::newRow("whole table") << QList<double>{1, 1, 1} << std::vector<Band>{{0, 2}};
    QTest::newRow("two runs") << QList<double>{1, 1, 0, 0, 1, 1, 1, 0} << std::vector<Band>{{0, 1}, {4, 6}};
    QTest::newRow("null ends a run like 0") << QList<double>{N, 1, N, 1} << std::vector<Band>{{1, 1}, {3, 3}};
    QTest::newRow("any value of 1 or more holds")
        << QList<double>{3, 2, 0.5, -1, 1} << std::vector<Band>{{0, 1}, {4, 4}};
}

void TestChartCore::stateBands()
{
    QFETCH(QList<double>, values);
    QFETCH(std::vector<Band>, bands);
    const std::vector<double> v(values.begin(), values.end());
    QCOMPARE(chart::stateBands(v), bands);
}

void TestChartCore::stateBandsOfTheChartTable()
{
    // Door marks are 1 or null, the blackout field 0 or 1, compartment-B
    // fields null where the reading lacks compartment B.
    QList<QVariantMap> v;
    const QList<int> door = {0, 1, 1, 0, 3, 0}, blackout = {1, 0, 0, 1, 1, 0};
    for (int i = 0; i < 6; ++i)
        v << QVariantMap{
            {"door", door[i]}, {"assenza_rete", blackout[i]}, {"door_B", 1}, {"address_B", i < 3 ? "02" : ""}};
    Charted c({at(D, 1), at(D, 2), at(D, 3), at(D, 4), at(D, 5), at(D, 6)}, v);
    const MemTable &t = *c.chart;
    QCOMPARE(chart::stateBands(t, t.fieldByName(u"door")), (std::vector<Band>{{1, 2}, {4, 4}}));
    QCOMPARE(chart::stateBands(t, t.fieldByName(u"assenza_rete")), (std::vector<Band>{{0, 0}, {3, 4}}));
    QCOMPARE(chart::stateBands(t, t.fieldByName(u"door_B")), (std::vector<Band>{{0, 2}}));
    QCOMPARE(chart::stateBands(t, t.fieldByName(u"assenza_rete_B")), std::vector<Band>{});
}

void TestChartCore::gaps()
{
    // 30 s apart, then 02:30 to 08:00, then exactly five minutes (not a gap),
    // then just over, then a night across midnight; the chart starts at 02:29:30.
    Charted c({at(D, 1), at(D, 2, 29, 30), at(D, 2, 30), at(D, 8, 0), at(D, 8, 5), at(D, 8, 10, 1), at(D + 1, 6, 0)});
    chart::buildChartTable(*c.log, *c.chart, D, D + 1);
    c.chart->empty(); // rebuilt from 02:29:30 by hand: the gap 01:00 - 02:29:30 lies before the chart
    for (double d : {at(D, 2, 29, 30), at(D, 2, 30), at(D, 8, 0), at(D, 8, 5), at(D, 8, 10, 1), at(D + 1, 6, 0)}) {
        c.chart->append();
        c.chart->setFloat(c.chart->fieldByName(u"Data"), d);
        c.chart->post();
    }
    const std::vector<chart::Gap> gaps = chart::gapsOnChart(evidence::computeEvidence(*c.log), *c.chart);
    QCOMPARE(gaps.size(), size_t(3));
    QCOMPARE(gaps[0].before, 1);
    QCOMPARE(chart::gapLabel(QStringLiteral("nessun dato"), gaps[0]), QStringLiteral("nessun dato 02:30 - 08:00"));
    QCOMPARE(gaps[1].before, 3); // 08:05 to 08:10:01, just over five minutes
    QCOMPARE(chart::gapLabel(QStringLiteral("no data"), gaps[2]), QStringLiteral("no data 06/11 08:10 - 07/11 06:00"));
    // Two readings of the same instant before a gap: the band follows the second.
    Charted twice({at(D, 1), at(D, 1), at(D, 3)});
    const auto g = chart::chartEvidence(*twice.log, *twice.chart, D, D).gaps;
    QCOMPARE(g.size(), size_t(1));
    QCOMPARE(g[0].before, 1);
}

void TestChartCore::nearestRow_data()
{
    QTest::addColumn<double>("key");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("expected");
    QTest::newRow("on a reading") << 5.0 << 10 << 0.0 << 9.0 << 5;
    QTest::newRow("just before the half") << 5.49 << 10 << 0.0 << 9.0 << 5;
    QTest::newRow("past the half") << 5.51 << 10 << 0.0 << 9.0 << 6;
    QTest::newRow("left of the first reading") << -0.7 << 10 << -1.0 << 9.0 << 0;
    QTest::newRow("right of the last reading") << 9.8 << 10 << 0.0 << 11.0 << 9;
    QTest::newRow("zoomed: a reading left of the view is not picked") << 19.6 << 100 << 19.8 << 30.0 << 20;
    QTest::newRow("zoomed: nor right of it") << 30.4 << 100 << 20.0 << 30.2 << 30;
    QTest::newRow("zoomed between two readings") << 20.5 << 100 << 20.2 << 20.8 << -1;
    QTest::newRow("a single reading") << 0.3 << 1 << -1.0 << 1.0 << 0;
    QTest::newRow("empty table") << 0.0 << 0 << -1.0 << 1.0 << -1;
    QTest::newRow("view beyond the table") << 120.0 << 100 << 110.0 << 130.0 << -1;
}

void TestChartCore::nearestRow()
{
    QFETCH(double, key);
    QFETCH(int, rows);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, expected);
    QCOMPARE(chart::nearestRow(key, rows, lower, upper), expected);
}

void TestChartCore::readoutValues()
{
    // One reading with compartment B, one without; door open on the first only.
    Charted c(
        {at(D, 2, 30), at(D, 2, 31)},
        {{{"s1", 4.25}, {"door", 1}, {"rh_A", 61}, {"tensione_batt", 13420}, {"address_B", "02"}, {"s1_B", -18.5}},
         {{"s1", -0.04}, {"address_B", ""}}});
    QStringList names;
    for (const chart::SeriesDef &s : chart::chartSeries()) names << QString::fromLatin1(s.title);
    const std::vector<int> shown = {0, 9, 13, 21, 23, 24, 26}; // S1, RH, S1 B, Blackout B, Door B, Door, Tensione Batt.
    const auto text = [&](int row) {
        QStringList out;
        for (const chart::ReadoutLine &l : chart::readoutLines(*c.chart, row, shown, names))
            out << l.name + '=' + l.value;
        return out;
    };
    // Door B closed on a reading with compartment B reads 0.
    QCOMPARE(text(0), (QStringList{"S1=4.3 \u00B0C", "RH=61%", "S1 B=-18.5 \u00B0C", "Blackout B=0", "Door B=0",
                                   "Door=1", "Tensione Batt.=13 V"}));
    // No compartment B: its series have no value; a door not open reads 0.
    QCOMPARE(text(1), (QStringList{"S1=0.0 \u00B0C", "RH=0%", "S1 B=\u2014", "Blackout B=\u2014", "Door B=\u2014",
                                   "Door=0", "Tensione Batt.=0 V"}));
    QCOMPARE(chart::readoutTime(*c.chart, 1), dt::formatShortDateTime(at(D, 2, 31)));
}

void TestChartCore::rangeRefusal()
{
    QVERIFY(chart::rangeRefusal(D, D - 1).has_value());
    QVERIFY(chart::rangeRefusal(D + 3, D).value().contains(QStringLiteral("non valido")));
    QVERIFY(!chart::rangeRefusal(D, D).has_value());
    QVERIFY(!chart::rangeRefusal(D, D + 30).has_value());
    // After an import: a year at 30 s is charted at once, much more is not.
    QVERIFY(!chart::autoChartRefusal(1051200).has_value());
    QVERIFY(chart::autoChartRefusal(2 * 1051200).value().contains(QStringLiteral("Creo Grafico")));
}

void TestChartCore::keyRangeClamped_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("expectedLower");
    QTest::addColumn<double>("expectedUpper");
    QTest::newRow("inside: unchanged") << 10.0 << 20.0 << 100 << 10.0 << 20.0;
    QTest::newRow("scrolled before the first reading") << -30.0 << -20.0 << 100 << 0.0 << 10.0;
    QTest::newRow("scrolled past the last reading") << 95.0 << 105.0 << 100 << 89.0 << 99.0;
    QTest::newRow("wider than the table") << -5.0 << 200.0 << 100 << 0.0 << 99.0;
    QTest::newRow("exactly the table") << 0.0 << 99.0 << 100 << 0.0 << 99.0;
    QTest::newRow("one reading") << 3.0 << 4.0 << 1 << -1.0 << 1.0;
    QTest::newRow("empty") << 3.0 << 4.0 << 0 << -1.0 << 1.0;
}

void TestChartCore::keyRangeClamped()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, rows);
    QFETCH(double, expectedLower);
    QFETCH(double, expectedUpper);
    QCOMPARE(chart::clampKeyRange({lower, upper}, rows), (chart::KeyRange{expectedLower, expectedUpper}));
}

void TestChartCore::zoomStaysWithinTheReadings()
{
    // Zooming in about a point keeps that point where it was on the axis.
    const chart::KeyRange in = chart::zoomKeyRange({0, 1000}, 250, 0.5, 1001);
    QCOMPARE(in, (chart::KeyRange{125, 625}));
    // Zooming out at the edge stops at the readings.
    QCOMPARE(chart::zoomKeyRange({0, 400}, 0, 2.0, 1001), (chart::KeyRange{0, 800}));
    QCOMPARE(chart::zoomKeyRange({600, 1000}, 1000, 2.0, 1001), (chart::KeyRange{200, 1000}));
    QCOMPARE(chart::zoomKeyRange({0, 1000}, 500, 4.0, 1001), (chart::KeyRange{0, 1000}));
    // Never narrower than ten readings.
    const chart::KeyRange narrow = chart::zoomKeyRange({500, 520}, 510, 0.01, 1001);
    QCOMPARE(narrow.upper - narrow.lower, 10.0);
}

void TestChartCore::chartRowsAndLogPositions()
{
    // The log holds a reading before and after the charted day, and two
    // readings of the same instant.
    Charted c({at(D - 1, 23), at(D, 1), at(D, 2), at(D, 2), at(D, 3), at(D + 2, 1)});
    chart::buildChartTable(*c.log, *c.chart, D, D);
    QCOMPARE(c.chart->recordCount(), 4);
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(chart::logPositionOfChartRow(*c.log, *c.chart, row), row + 1);
        QCOMPARE(chart::chartRowOfLogPosition(*c.log, row + 1, *c.chart), row);
    }
    QCOMPARE(chart::chartRowOfLogPosition(*c.log, 0, *c.chart), -1); // not charted
    QCOMPARE(chart::chartRowOfLogPosition(*c.log, 5, *c.chart), -1);
    QCOMPARE(chart::chartRowOfLogPosition(*c.log, -1, *c.chart), -1);
    QCOMPARE(chart::logPositionOfChartRow(*c.log, *c.chart, 4), -1);
    // The log emptied (a new import under way): nothing to point at.
    c.log->empty();
    QCOMPARE(chart::logPositionOfChartRow(*c.log, *c.chart, 1), -1);
}

void TestChartCore::fourDigitYears_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two digits") << "dd/MM/yy"
                                << "dd/MM/yyyy";
    QTest::newRow("four kept") << "d MMM yyyy"
                               << "d MMM yyyy";
    QTest::newRow("year first") << "yy-MM-dd"
                                << "yyyy-MM-dd";
    QTest::newRow("one y") << "d.M.y"
                           << "d.M.yyyy";
    QTest::newRow("no year") << "dd/MM"
                             << "dd/MM yyyy";
}

void TestChartCore::fourDigitYears()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(chart::fourDigitYearFormat(format), expected);
}

void TestChartCore::excursionsOnTheChartRows()
{
    // Hourly readings over three days, limits 0 .. 8: above from 22:00 of the
    // day before the chart until 01:00 of its day, below at 05:00 and 06:00,
    // above again on the last charted reading (the one at exactly 24 hours).
    QList<double> dates;
    QList<QVariantMap> values;
    for (int h = 0; h < 72; ++h) {
        dates << at(D - 1, 0) + h / 24.0;
        const int t = h - 24; // hours from the charted day's midnight
        double s1 = 4;
        if (t >= -2 && t <= 1) s1 = 9.5;
        if (t == 5 || t == 6) s1 = -1;
        if (t == 24) s1 = 12;
        values << QVariantMap{{"s1", s1}, {"high_temp_lim", 8.0}, {"low_temp_lim", 0.0}, {"address_B", ""}};
    }
    Charted c(dates, values);
    chart::buildChartTable(*c.log, *c.chart, D, D);
    QCOMPARE(c.chart->recordCount(), 25);
    const chart::ExcursionBands b = chart::chartEvidence(*c.log, *c.chart, D, D).excursions;
    QCOMPARE(b.of(chart::Excursion::HighA), (std::vector<Band>{{0, 1}, {24, 24}})); // the part before the chart cut off
    QCOMPARE(b.of(chart::Excursion::LowA), (std::vector<Band>{{5, 6}}));
    QCOMPARE(b.of(chart::Excursion::HighB), std::vector<Band>{});
    // Computed over the whole log, the same rows.
    const auto whole = chart::excursionBands(evidence::computeEvidence(*c.log), *c.log, *c.chart);
    QCOMPARE(whole.of(chart::Excursion::HighA), b.of(chart::Excursion::HighA));
    QCOMPARE(chart::limitSeriesOf(chart::Excursion::HighA), 10);
    QCOMPARE(chart::limitSeriesOf(chart::Excursion::LowB), 20);
}

void TestChartCore::valueRangeOfAStretch()
{
    // Against a plain scan, over stretches inside a block, across blocks and
    // at both ends, with gaps (NaN) and a stretch of gaps only.
    std::vector<double> v(2000);
    for (size_t i = 0; i < v.size(); ++i) v[i] = std::sin(double(i) * 0.37) * double(i % 97);
    for (size_t i = 600; i < 900; ++i) v[i] = N;
    v[1999] = 500;
    chart::ValueRangeIndex index;
    const auto at = [&](int i) { return v[size_t(i)]; };
    index.build(int(v.size()), at);
    const QList<std::pair<int, int>> stretches = {{0, 2000},    {3, 9},       {250, 270}, {255, 1030}, {0, 1},
                                                  {1500, 2000}, {1999, 2000}, {-5, 10},   {1990, 5000}};
    for (const auto &[first, last] : stretches) {
        double lo = INFINITY, hi = -INFINITY;
        for (int i = std::max(0, first); i < std::min(2000, last); ++i)
            if (!std::isnan(v[size_t(i)])) lo = std::min(lo, v[size_t(i)]), hi = std::max(hi, v[size_t(i)]);
        const auto r = index.range(first, last, at);
        QVERIFY(r.has_value());
        QCOMPARE(r->first, lo);
        QCOMPARE(r->second, hi);
    }
    QVERIFY(!index.range(610, 890, at).has_value());
    QVERIFY(!index.range(20, 20, at).has_value());
}

void TestChartCore::coloursDistinguishable()
{
    // CIE L*a*b* distance between every two series' colours (fixed ones
    // included): near twins such as S1 B / Eventi Monitor were about 6 apart.
    const auto lab = [](uint32_t c) {
        const auto lin = [](double u) { return u <= 0.04045 ? u / 12.92 : std::pow((u + 0.055) / 1.055, 2.4); };
        const double r = lin(((c >> 16) & 255) / 255.0), g = lin(((c >> 8) & 255) / 255.0), b = lin((c & 255) / 255.0);
        const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047, y = 0.2126 * r + 0.7152 * g + 0.0722 * b,
                     z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
        const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
        return std::array<double, 3>{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
    };
    for (int i = 0; i < chart::kSeriesCount; ++i)
        for (int j = i + 1; j < chart::kSeriesCount; ++j) {
            const auto a = lab(chart::seriesColour(i)), b = lab(chart::seriesColour(j));
            const double d = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
            QVERIFY2(d > 20, qPrintable(QStringLiteral("series %1 and %2: %3").arg(i).arg(j).arg(d)));
        }
    // The fixed colours stay as they are.
    QCOMPARE(chart::seriesColour(3), 0xFF0000u);
    QCOMPARE(chart::seriesColour(13), 0x8C800Fu);
}

void TestChartCore::episodeWithItsMargin_data()
{
    // A day of readings a minute apart (row = minute of the day).
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::newRow("five hours: half an hour each side") << at(D, 10) << at(D, 15) << 570.0 << 930.0;
    QTest::newRow("twenty minutes: at least ten") << at(D, 10) << at(D, 10, 20) << 590.0 << 630.0;
    QTest::newRow("at the first reading: kept within the table") << at(D, 0) << at(D, 0, 30) << 0.0 << 40.0;
    QTest::newRow("past the last reading") << at(D, 23, 50) << at(D, 23, 59) << 1420.0 << 1439.0;
    QTest::newRow("nothing charted there: the whole table") << at(D + 3, 1) << at(D + 3, 2) << 0.0 << 1439.0;
}

void TestChartCore::episodeWithItsMargin()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, lower);
    QFETCH(double, upper);
    static const Charted c([] {
        QList<double> dates;
        for (int m = 0; m < 1440; ++m) dates << at(D, 0, m);
        return dates;
    }()); // shared by the rows
    QCOMPARE(chart::episodeKeyRange(*c.chart, start, end), (chart::KeyRange{lower, upper}));
}

QTEST_APPLESS_MAIN(TestChartCore)
#include "test_chart_core.moc"
