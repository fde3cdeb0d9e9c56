// Episodes, statistics and gaps over small logs written as text: each rule
// of the one pass (runs at the ends, nulls, limits that are not configured,
// compartment B absent or interleaved, gaps inside runs, the alarm delay at
// its boundary, the range cut at midnight, MKT against a hand-computed value).
#include "DateTime.h"
#include "Errors.h"
#include "Evidence.h"
#include "EvidenceTables.h"
#include "LogFromText.h"
#include "LogTable.h"
#include "RuleArgs.h"

#include <QtTest>

using namespace gl;
using namespace gl::evidence;

namespace {

QString number(double v) { return QString::number(v, 'g', 15); }

// MKT written from its definition over (Data, degrees C) in time order: each
// reading weighs the time to the next one, in whole milliseconds and at most
// `gapS`, the last one the median of the others; equal weights when they sum to 0.
double mktByDefinition(const std::vector<std::pair<double, double>> &readings, int64_t gapS = 300)
{
    std::vector<double> w;
    for (size_t i = 0; i + 1 < readings.size(); ++i)
        w.push_back(std::min<double>(double(std::llround((readings[i + 1].first - readings[i].first) * 86400000.0)),
                                     double(gapS) * 1000));
    std::vector<double> sorted = w;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    w.push_back(n == 0 ? 0 : (sorted[(n - 1) / 2] + sorted[n / 2]) / 2);
    double total = 0;
    for (double x : w) total += x;
    if (total == 0) std::fill(w.begin(), w.end(), 1.0), total = double(w.size());
    double k = 0;
    for (size_t i = 0; i < readings.size(); ++i) k += w[i] * std::exp(-10000.0 / (readings[i].second + 273.15));
    return 10000.0 / -std::log(k / total) - 273.15;
}

// "kind start..end duration readings [open] [peak=P | codes=a,b] [alarm]",
// times as offsets from kBase, positions as @first-last.
QString describe(const Episode &e)
{
    QString s = QStringLiteral("%1 %2..%3 %4s %5r @%6-%7")
                    .arg(kindName(e.kind))
                    .arg(offsetOf(e.start))
                    .arg(offsetOf(e.end))
                    .arg(e.durationS)
                    .arg(e.readings)
                    .arg(e.firstPos)
                    .arg(e.lastPos);
    if (e.open) s += QStringLiteral(" open");
    if (e.peak) s += QStringLiteral(" peak=") + number(*e.peak);
    if (!e.codes.empty()) {
        QStringList c;
        for (int32_t code : e.codes) c << QString::number(code);
        s += QStringLiteral(" codes=") + c.join(u',');
    }
    if (e.alarm) s += QStringLiteral(" alarm");
    if (e.alarmAt) s += QStringLiteral(" at=%1").arg(offsetOf(*e.alarmAt));
    return s;
}

// A range as the command line writes it ("2:8", ":5"); empty: none.
std::optional<TemperatureRange> rangeFrom(const QString &text)
{
    if (text.isEmpty()) return std::nullopt;
    return parseTemperatureRange(text, QStringLiteral("test"));
}

// "offset field from>to; ..." of the changes of set point and limits.
QString describe(const std::vector<ConfigChange> &changes)
{
    QStringList s;
    for (const ConfigChange &c : changes)
        s << QStringLiteral("%1 %2 %3>%4 @%5")
                 .arg(offsetOf(c.at))
                 .arg(c.field, number(c.from), number(c.to))
                 .arg(c.pos);
    return s.join(QStringLiteral("; "));
}

QString describe(const std::vector<Episode> &list)
{
    QStringList s;
    for (const Episode &e : list) s << describe(e);
    return s.join(QStringLiteral("; "));
}

QString describe(const std::optional<Extreme> &x)
{
    return x ? number(x->value) + u'@' + QString::number(offsetOf(x->at)) : QStringLiteral("null");
}

} // namespace

class TestEvidence : public QObject {
    Q_OBJECT
private slots:
    void episodes_data();
    void episodes();
    void compartmentStatistics();
    void compartmentBAbsentOrEmpty();
    void alarmDelay_data();
    void alarmDelay();
    void userLimitsAndWarnings_data();
    void userLimitsAndWarnings();
    void cumulativeDelay_data();
    void cumulativeDelay();
    void limitsInForce();
    void changes_data();
    void changes();
    void gaps();
    void rangeCutAtMidnight();
    void emptyRange();
    void kindNames();
    void missingFieldIsAnError();
    void episodeTable();
    void statisticsAndGapTables();
    void longLogAgreesWithAPlainWalk_data();
    void longLogAgreesWithAPlainWalk();
    void streamedInPartsAsOneTable_data();
    void streamedInPartsAsOneTable();
};

void TestEvidence::episodes_data()
{
    QTest::addColumn<QString>("readings");
    QTest::addColumn<QString>("expected");

    QTest::newRow("quiet log") << "0; 30; 60"
                               << "";
    QTest::newRow("runs at both ends, the last one open")
        << "0 s1=9; 30 s1=9.5; 60; 90 s1=8.5"
        << "high_A 0..60 60s 2r @0-1 peak=9.5 alarm; high_A 90..90 0s 1r @3-3 open peak=8.5 alarm";
    QTest::newRow("on the limit is no excursion") << "0 s1=8; 30 s1=0"
                                                  << "";
    QTest::newRow("low excursion takes the minimum") << "0; 30 s1=-1; 60 s1=-3; 90 s1=-2; 120"
                                                     << "low_A 30..120 90s 3r @1-3 peak=-3 alarm";
    QTest::newRow("a null S1 ends the run")
        << "0 s1=9; 30 s1=null; 60 s1=10; 90"
        << "high_A 0..30 30s 1r @0-0 peak=9 alarm; high_A 60..90 30s 1r @2-2 peak=10 alarm";
    QTest::newRow("limits equal, reversed or null: none configured")
        << "0 s1=50 low_temp_lim=5 high_temp_lim=5; 30 s1=50 low_temp_lim=8 high_temp_lim=0;"
           "60 s1=50 high_temp_lim=null; 90 s1=-50 low_temp_lim=null"
        << "";
    QTest::newRow("door: any value of 1 or more, peak the highest S1")
        << "0 door=1 s1=3; 30 door=5 s1=5; 60 door=-1; 90 door=1 s1=2; 120 door=null; 150"
        << "door_A 0..60 60s 2r @0-1 peak=5; door_A 90..120 30s 1r @3-3 peak=2";
    QTest::newRow("blackout with compartment A's peak")
        << "0 B; 30 assenza_rete=1 s1=6 s1_B=-20 B; 60 assenza_rete=2 s1=7 B; 90 B"
        << "blackout 30..90 60s 2r @1-2 peak=7";
    QTest::newRow("event codes in order of first appearance; negative codes are none")
        << "0 eventi_A=5; 30 eventi_A=7; 60 eventi_A=5; 90 eventi_A=-1; 120 eventi_monitor=3"
        << "events_A 0..90 90s 3r @0-2 codes=5,7; events_monitor 120..120 0s 1r @4-4 open codes=3";
    QTest::newRow("compartment B only on address_B exactly 02")
        << "0 address_B='2' door_B=1 s1_B=-1; 30 address_B='020' door_B=1 eventi_B=4; 60 door_B=1 eventi_B=4 B;"
           "90 address_B='' door_B=1; 120 B"
        << "door_B 60..90 30s 1r @2-2 peak=-18; events_B 60..90 30s 1r @2-2 codes=4";
    QTest::newRow("a reading without compartment B ends a B run")
        << "0 s1_B=-10 B; 30 s1_B=-11 B; 60; 90 s1_B=-12 B; 120 s1_B=-30 B"
        << "high_B 0..60 60s 2r @0-1 peak=-10 alarm; high_B 90..120 30s 1r @3-3 peak=-12 alarm;"
           " low_B 120..120 0s 1r @4-4 open peak=-30 alarm";
    QTest::newRow("B limits not configured") << "0 s1_B=40 high_temp_lim_B=-25 B; 30 s1_B=40 low_temp_lim_B=null B"
                                             << "";
    QTest::newRow("a gap inside a run does not split it") << "0 s1=9; 30 s1=9; 3630 s1=12; 3660"
                                                          << "high_A 0..3660 3660s 3r @0-2 peak=12 alarm";
    QTest::newRow("same start: listed by kind")
        << "0 s1=20 door=1 assenza_rete=1 eventi_A=2; 30"
        << "door_A 0..30 30s 1r @0-0 peak=20; blackout 0..30 30s 1r @0-0 peak=20;"
           " events_A 0..30 30s 1r @0-0 codes=2; high_A 0..30 30s 1r @0-0 peak=20 alarm";
    QTest::newRow("listed by start whatever ends first")
        << "0 door=1; 30 door=1 s1=9; 60 door=1; 90"
        << "door_A 0..90 90s 3r @0-2 peak=9; high_A 30..60 30s 1r @1-1 peak=9 alarm";
    QTest::newRow("the table's order, not the loading order") << "60; 0 s1=9; 30 s1=9"
                                                              << "high_A 0..60 60s 2r @0-1 peak=9 alarm";
}

void TestEvidence::episodes()
{
    QFETCH(QString, readings);
    QFETCH(QString, expected);
    const auto log = logFrom(readings);
    const Evidence e = computeEvidence(*log);
    QCOMPARE(describe(e.episodes), expected);
    QCOMPARE(e.records, log->recordCount());
}

void TestEvidence::compartmentStatistics()
{
    // S1 0, 10, 10, null, 4: min 0 at 0, max 10 at its first reading (30).
    const auto log = logFrom("0 s1=0 TS1=3; 30 s1=10 TS1=1; 60 s1=10 TS1=1 TS2=null; 90 s1=null; 120 s1=4;"
                             "150 s1=-2; 180 s1=-3; 210 s1=9; 240 s1=5");
    const Evidence e = computeEvidence(*log);
    QCOMPARE(e.a.readings, 8);
    QCOMPARE(describe(e.a.min), QStringLiteral("-3@180"));
    QCOMPARE(describe(e.a.max), QStringLiteral("10@30"));
    QCOMPARE(*e.a.mean, (0 + 10 + 10 + 4 - 2 - 3 + 9 + 5) / 8.0);
    // Hand-computed, time-weighted: the reading at 60 weighs 60 s (the null at
    // 90 is no reading), the others 30 s, the last the median, 30 s.
    double k = 0;
    const double weights[] = {30, 30, 60, 30, 30, 30, 30, 30};
    const double temps[] = {0.0, 10.0, 10.0, 4.0, -2.0, -3.0, 9.0, 5.0};
    for (int i = 0; i < 8; ++i) k += weights[i] * std::exp(-10000.0 / (temps[i] + 273.15));
    QCOMPARE(*e.a.mkt, 10000.0 / -std::log(k / 270) - 273.15);
    // high 30..90 (60 s), 210..240 (30 s); low 150..210 (60 s).
    QCOMPARE(e.a.timeAboveS, 90);
    QCOMPARE(e.a.timeBelowS, 60);
    QCOMPARE(e.a.alarms, 3);
    QCOMPARE(e.a.longestAlarmS, 60);
    QCOMPARE(offsetOf(*e.a.firstAlarmAt), 30);
    QVERIFY(!e.b);
    QCOMPARE(e.monitor.ts1.readings, 9);
    QCOMPARE(describe(e.monitor.ts1.min), QStringLiteral("1@30"));
    QCOMPARE(describe(e.monitor.ts1.max), QStringLiteral("5@90"));
    QCOMPARE(e.monitor.ts2.readings, 8);
    QCOMPARE(*e.monitor.ts2.mean, 6.0);
    QCOMPARE(e.records, 9);
    QCOMPARE(offsetOf(*e.from), 0);
    QCOMPARE(offsetOf(*e.to), 240);

    // Two readings 0 and 10 degrees: MKT 6.43268 (worked out by hand), above the mean 5.
    const Evidence two = computeEvidence(*logFrom("0 s1=0; 30 s1=10"));
    QVERIFY(std::fabs(*two.a.mkt - 6.432679690542045) < 1e-9);
}

void TestEvidence::compartmentBAbsentOrEmpty()
{
    QVERIFY(!computeEvidence(*logFrom("0; 30 address_B='2' s1_B=5")).b);

    // B readings whose S1 is null: the compartment is there, without values.
    const Evidence nulls = computeEvidence(*logFrom("0 B s1_B=null; 30 B s1_B=null"));
    QVERIFY(nulls.b);
    QCOMPARE(nulls.b->readings, 0);
    QVERIFY(!nulls.b->min && !nulls.b->max && !nulls.b->mean && !nulls.b->mkt && !nulls.b->firstAlarmAt);

    // Only B readings count: the A-only reading's empty s1_B stays out.
    const Evidence mixed = computeEvidence(*logFrom("0 B s1_B=-20; 30; 60 B s1_B=-10; 90 B"));
    QCOMPARE(mixed.b->readings, 3);
    QCOMPARE(describe(mixed.b->min), QStringLiteral("-20@0"));
    QCOMPARE(describe(mixed.b->max), QStringLiteral("-10@60"));
    QCOMPARE(mixed.b->timeAboveS, 30);
    QCOMPARE(mixed.a.alarms, 0);
    QCOMPARE(mixed.b->alarms, 1);
}

void TestEvidence::alarmDelay_data()
{
    QTest::addColumn<qint64>("delay");
    QTest::addColumn<QString>("alarms"); // the alarm flag of each episode, 1 or 0
    QTest::addColumn<int>("countA");
    QTest::addColumn<qint64>("longestA");
    QTest::addColumn<qint64>("firstA"); // -1: none

    // high 0..60 (60 s), low 90..120 (30 s), high 150..150 (open, 0 s); door 0..30 is never an alarm.
    QTest::newRow("no delay: every excursion") << qint64(0) << "0111" << 3 << qint64(60) << qint64(0);
    QTest::newRow("just below the longest") << qint64(59) << "0100" << 1 << qint64(60) << qint64(0);
    QTest::newRow("exactly the longest is an alarm") << qint64(60) << "0100" << 1 << qint64(60) << qint64(0);
    QTest::newRow("beyond every excursion") << qint64(61) << "0000" << 0 << qint64(0) << qint64(-1);
    QTest::newRow("the short one") << qint64(30) << "0110" << 2 << qint64(60) << qint64(0);
}

void TestEvidence::alarmDelay()
{
    QFETCH(qint64, delay);
    QFETCH(QString, alarms);
    QFETCH(int, countA);
    QFETCH(qint64, longestA);
    QFETCH(qint64, firstA);
    const auto log = logFrom("0 s1=9 door=1; 30 s1=9; 60; 90 s1=-1; 120; 150 s1=9");
    const auto check = [&](const Evidence &e) {
        QString flags;
        for (const Episode &ep : e.episodes) flags += ep.alarm ? u'1' : u'0';
        QCOMPARE(flags, alarms);
        QCOMPARE(e.a.alarms, countA);
        QCOMPARE(e.a.longestAlarmS, longestA);
        QCOMPARE(e.a.firstAlarmAt ? offsetOf(*e.a.firstAlarmAt) : -1, firstA);
        // Excursions count in the time totals whether alarms or not.
        QCOMPARE(e.a.timeAboveS, 60);
        QCOMPARE(e.a.timeBelowS, 30);
        QCOMPARE(e.options.delayS, delay);
    };
    EvidenceOptions o;
    o.delayS = delay;
    check(computeEvidence(*log, o));
    // Changing the delay on a result gives what computing with it gives.
    Evidence again = computeEvidence(*log);
    applyAlarmDelay(again, delay);
    check(again);
}

void TestEvidence::userLimitsAndWarnings_data()
{
    QTest::addColumn<QString>("readings");
    QTest::addColumn<QString>("limitsA"); // LO:HI, empty: the logged limits
    QTest::addColumn<QString>("warnA");
    QTest::addColumn<QString>("limitsB");
    QTest::addColumn<QString>("warnB");
    QTest::addColumn<QString>("expected"); // every episode

    // The logged limits are 0..8 (A) and -25..-15 (B) on every reading.
    QTest::newRow("the user's range instead of the logged one")
        << "0 s1=6; 30 s1=9; 60 s1=1; 90 s1=-1; 120"
        << "2:5"
        << ""
        << ""
        << ""
        << "high_A 0..60 60s 2r @0-1 peak=9 alarm; low_A 60..120 60s 2r @2-3 peak=-1 alarm";
    QTest::newRow("on the user's limit is no excursion") << "0 s1=5; 30 s1=2; 60"
                                                         << "2:5"
                                                         << ""
                                                         << ""
                                                         << ""
                                                         << "";
    QTest::newRow("an open low side: above only") << "0 s1=-40; 30 s1=5.1; 60"
                                                  << ":5"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "high_A 30..60 30s 1r @1-1 peak=5.1 alarm";
    QTest::newRow("an open high side: below only") << "0 s1=90; 30 s1=1.9; 60"
                                                   << "2:"
                                                   << ""
                                                   << ""
                                                   << ""
                                                   << "low_A 30..60 30s 1r @1-1 peak=1.9 alarm";
    QTest::newRow("a limit between tenths") << "0 s1=4.9; 30 s1=5; 60 s1=4.9"
                                            << ":4.95"
                                            << ""
                                            << ""
                                            << ""
                                            << "high_A 30..60 30s 1r @1-1 peak=5 alarm";
    QTest::newRow("values that are no tenths are compared as they are") << "0 s1=4.949; 30 s1=4.951; 60"
                                                                        << ":4.95"
                                                                        << ""
                                                                        << ""
                                                                        << ""
                                                                        << "high_A 30..60 30s 1r @1-1 peak=4.951 alarm";
    QTest::newRow("a null or implausible S1 is no excursion") << "0 s1=null; 30 s1=-300; 60 s1=3276.7; 90 s1=9"
                                                              << "2:5"
                                                              << ""
                                                              << ""
                                                              << ""
                                                              << "high_A 90..90 0s 1r @3-3 open peak=9 alarm";
    QTest::newRow("logged limits that configure nothing do not matter")
        << "0 s1=9 low_temp_lim=8 high_temp_lim=0; 30 s1=9 high_temp_lim=null; 60"
        << "2:5"
        << ""
        << ""
        << ""
        << "high_A 0..60 60s 2r @0-1 peak=9 alarm";
    QTest::newRow("warning band: alarm-level readings included, never an alarm")
        << "0 s1=4; 30 s1=7; 60 s1=9; 90 s1=7; 120 s1=4; 150 s1=2; 180"
        << ""
        << "3:6"
        << ""
        << ""
        << "warn_high_A 30..120 90s 3r @1-3 peak=9; high_A 60..90 30s 1r @2-2 peak=9 alarm; "
           "warn_low_A 150..180 30s 1r @5-5 peak=2";
    QTest::newRow("warning band with an open side") << "0 s1=7; 30 s1=-1; 60"
                                                    << ""
                                                    << ":6"
                                                    << ""
                                                    << ""
                                                    << "warn_high_A 0..30 30s 1r @0-0 peak=7; "
                                                       "low_A 30..60 30s 1r @1-1 peak=-1 alarm";
    QTest::newRow("warning band and user range together")
        << "0 s1=5.5; 30 s1=6.5; 60"
        << "2:6"
        << "3:5"
        << ""
        << ""
        << "warn_high_A 0..60 60s 2r @0-1 peak=6.5; high_A 30..60 30s 1r @1-1 peak=6.5 alarm";
    QTest::newRow("compartment B by its own range, on its own readings")
        << "0 s1_B=-10; 30 B s1_B=-16; 60 B s1_B=-14; 90 B s1_B=-21; 120 B"
        << ""
        << ""
        << ":-15"
        << "-20:-17"
        << "warn_high_B 30..90 60s 2r @1-2 peak=-14; high_B 60..90 30s 1r @2-2 peak=-14 alarm; "
           "warn_low_B 90..120 30s 1r @3-3 peak=-21";
}

void TestEvidence::userLimitsAndWarnings()
{
    QFETCH(QString, readings);
    QFETCH(QString, limitsA);
    QFETCH(QString, warnA);
    QFETCH(QString, limitsB);
    QFETCH(QString, warnB);
    QFETCH(QString, expected);
    const auto log = logFrom(readings);
    EvidenceOptions o;
    o.a.limits = rangeFrom(limitsA);
    o.a.warn = rangeFrom(warnA);
    o.b.limits = rangeFrom(limitsB);
    o.b.warn = rangeFrom(warnB);
    const Evidence e = computeEvidence(*log, o);
    QCOMPARE(describe(e.episodes), expected);
    // Warnings add to neither the time above / below nor the alarms.
    int64_t above = 0;
    for (const Episode &ep : e.episodes)
        if (ep.kind == EpisodeKind::HighA) above += ep.durationS;
    QCOMPARE(e.a.timeAboveS, above);
}

void TestEvidence::cumulativeDelay_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<qint64>("delay");
    QTest::addColumn<QString>("expected"); // the temperature episodes' alarm flags and alarm_at
    QTest::addColumn<int>("alarmsA");
    QTest::addColumn<qint64>("firstA"); // -1: none
    QTest::addColumn<qint64>("longestA");

    // high_A 0..60, 120..180, 240..300 (60 s each), low_A 360..390 (30 s).
    QTest::newRow("met inside the second episode")
        << "cumulative" << qint64(90) << "-; alarm at=150; alarm; -" << 2 << qint64(150) << qint64(60);
    QTest::newRow("met inside the third episode")
        << "cumulative" << qint64(150) << "-; -; alarm at=270; -" << 1 << qint64(270) << qint64(60);
    QTest::newRow("met exactly at the end of the second")
        << "cumulative" << qint64(120) << "-; alarm at=180; alarm; -" << 2 << qint64(180) << qint64(60);
    QTest::newRow("never met") << "cumulative" << qint64(181) << "-; -; -; -" << 0 << qint64(-1) << qint64(0);
    QTest::newRow("no delay: the first of each kind at its start")
        << "cumulative" << qint64(0) << "alarm at=0; alarm; alarm; alarm at=360" << 4 << qint64(0) << qint64(60);
    QTest::newRow("each kind adds up apart")
        << "cumulative" << qint64(20) << "alarm at=20; alarm; alarm; alarm at=380" << 4 << qint64(20) << qint64(60);
    QTest::newRow("single: each episode on its own")
        << "single" << qint64(60) << "alarm; alarm; alarm; -" << 3 << qint64(0) << qint64(60);
    QTest::newRow("single: none long enough") << "single" << qint64(90) << "-; -; -; -" << 0 << qint64(-1) << qint64(0);
}

void TestEvidence::cumulativeDelay()
{
    QFETCH(QString, mode);
    QFETCH(qint64, delay);
    QFETCH(QString, expected);
    QFETCH(int, alarmsA);
    QFETCH(qint64, firstA);
    QFETCH(qint64, longestA);
    const auto log = logFrom("0 s1=9; 30 s1=9; 60; 90; 120 s1=9; 150 s1=9; 180; 210; 240 s1=9; 270 s1=9; 300; 330;"
                             "360 s1=-1; 390; 420");
    const auto flags = [](const Evidence &e) {
        QStringList s;
        for (const Episode &ep : e.episodes) {
            QString f = ep.alarm ? QStringLiteral("alarm") : QStringLiteral("-");
            if (ep.alarmAt) f += QStringLiteral(" at=%1").arg(offsetOf(*ep.alarmAt));
            s << f;
        }
        return s.join(QStringLiteral("; "));
    };
    const auto check = [&](const Evidence &e) {
        QCOMPARE(flags(e), expected);
        QCOMPARE(e.a.alarms, alarmsA);
        QCOMPARE(e.a.firstAlarmAt ? offsetOf(*e.a.firstAlarmAt) : -1, firstA);
        QCOMPARE(e.a.longestAlarmS, longestA);
        QCOMPARE(e.a.limits.delayS, delay);
        QCOMPARE(delayModeName(e.a.limits.delayMode), mode);
        QCOMPARE(e.a.timeAboveS, 180);
        QCOMPARE(e.a.timeBelowS, 30);
    };
    EvidenceOptions o;
    o.delayS = delay;
    o.delayMode = *delayModeFromName(mode);
    check(computeEvidence(*log, o));
    // A compartment's own delay and mode (a profile's) rule over the options'.
    EvidenceOptions own;
    own.delayS = 100000;
    own.a.delayS = delay;
    own.a.delayMode = o.delayMode;
    check(computeEvidence(*log, own));
    // The delay set again afterwards (the page's delay box) flags alike.
    Evidence later = computeEvidence(*log, EvidenceOptions{});
    applyAlarmDelay(later, delay, o.delayMode);
    check(later);
}

void TestEvidence::limitsInForce()
{
    // A's limits change on the third reading, B's first reading is the second.
    const auto log = logFrom("0 s1=4; 30 B low_temp_lim_B=-22 high_temp_lim_B=-16; 60 high_temp_lim=10 B; 90 "
                             "high_temp_lim=null low_temp_lim=null");
    const Evidence logged = computeEvidence(*log);
    QVERIFY(!logged.a.limits.user);
    QCOMPARE(logged.a.limits.low, std::optional(0.0));
    QCOMPARE(logged.a.limits.high, std::optional(8.0));
    QVERIFY(!logged.a.limits.warnLow && !logged.a.limits.warnHigh);
    QCOMPARE(logged.b->limits.low, std::optional(-22.0));
    QCOMPARE(logged.b->limits.high, std::optional(-16.0));
    QCOMPARE(logged.a.limits.delayMode, DelayMode::Single);

    // From the range's first reading on: the one with no limits at all.
    EvidenceOptions late;
    late.from = late.to = QDate(2025, 11, 6);
    const auto tail = logFrom("90 high_temp_lim=null low_temp_lim=null; 120");
    const Evidence cut = computeEvidence(*tail, late);
    QVERIFY(!cut.a.limits.low && !cut.a.limits.high);

    EvidenceOptions user;
    user.a.limits = rangeFrom(QStringLiteral(":5"));
    user.b.warn = rangeFrom(QStringLiteral("-20:-17"));
    user.delayS = 600;
    user.b.delayS = 900;
    user.delayMode = DelayMode::Cumulative;
    const Evidence e = computeEvidence(*log, user);
    QVERIFY(e.a.limits.user);
    QVERIFY(!e.a.limits.low);
    QCOMPARE(e.a.limits.high, std::optional(5.0));
    QCOMPARE(e.a.limits.delayS, 600);
    QVERIFY(!e.b->limits.user); // B keeps the log's limits, with a band of its own
    QCOMPARE(e.b->limits.high, std::optional(-16.0));
    QCOMPARE(e.b->limits.warnLow, std::optional(-20.0));
    QCOMPARE(e.b->limits.delayS, 900);
    QCOMPARE(e.b->limits.delayMode, DelayMode::Cumulative);
}

void TestEvidence::changes_data()
{
    QTest::addColumn<QString>("readings");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("from"); // the range's first day, empty: every reading

    QTest::newRow("the first reading sets none") << "0 setpoint=4; 30 setpoint=4"
                                                 << ""
                                                 << "";
    QTest::newRow("a change and back") << "0 setpoint=4; 30 setpoint=5; 60 setpoint=5; 90 setpoint=4"
                                       << "30 setpoint 4>5 @1; 90 setpoint 5>4 @3"
                                       << "";
    QTest::newRow("nulls are passed over")
        << "0 setpoint=4; 30 setpoint=null; 60 setpoint=4; 90 setpoint=null; 120 setpoint=6"
        << "120 setpoint 4>6 @4"
        << "";
    QTest::newRow("limits of one reading in field order") << "0; 30 high_temp_lim=10 low_temp_lim=1 setpoint=5"
                                                          << "30 high_temp_lim 8>10 @1; 30 low_temp_lim 0>1 @1"
                                                          << "";
    QTest::newRow("values that are no tenths") << "0 setpoint=4.55; 30 setpoint=4.55; 60 setpoint=4.56"
                                               << "60 setpoint 4.55>4.56 @2"
                                               << "";
    QTest::newRow("compartment B's between its own readings")
        << "0 B setpoint_B=-18; 30 setpoint_B=-5 high_temp_lim_B=0; 60 B setpoint_B=-18; 90 B setpoint_B=-20"
        << "90 setpoint_B -18>-20 @3"
        << "";
    QTest::newRow("a range starts afresh") << "0 setpoint=4; 86400 setpoint=5; 86430 setpoint=6"
                                           << "86430 setpoint 5>6 @2"
                                           << "2025-11-07";
    // The second block of readings starts with the change, then one in its middle.
    QString blocks;
    for (int i = 0; i < 5000; ++i)
        blocks += QStringLiteral("%1 setpoint=%2;").arg(i * 30).arg(i >= 4096 && i != 4500 ? 5 : 4);
    // A whole block without compartment B between two with it: its values count for nothing.
    QString apart;
    for (int i = 0; i < 8302; ++i)
        apart += i >= 4096 && i < 8192 ? QStringLiteral("%1 setpoint_B=-5;").arg(i * 30)
                                       : QStringLiteral("%1 B setpoint_B=%2;").arg(i * 30).arg(i == 8301 ? -20 : -18);
    QTest::newRow("compartment B absent for a block") << apart << "249030 setpoint_B -18>-20 @8301"
                                                      << "";
    QTest::newRow("across blocks") << blocks
                                   << "122880 setpoint 4>5 @4096; 135000 setpoint 5>4 @4500; 135030 setpoint 4>5 @4501"
                                   << "";
}

void TestEvidence::changes()
{
    QFETCH(QString, readings);
    QFETCH(QString, expected);
    QFETCH(QString, from);
    const auto log = logFrom(readings);
    EvidenceOptions o;
    if (!from.isEmpty()) o.from = QDate::fromString(from, Qt::ISODate);
    QCOMPARE(describe(computeEvidence(*log, o).changes), expected);
}

void TestEvidence::gaps()
{
    // 300 s apart is no gap, 301 s is; a gap counts in whole seconds.
    const auto log = logFrom("0; 300; 601; 1000; 1030; 2030");
    const Evidence e = computeEvidence(*log);
    QStringList found;
    for (const Gap &g : e.gaps)
        found << QStringLiteral("%1..%2=%3").arg(offsetOf(g.from)).arg(offsetOf(g.to)).arg(g.seconds);
    QCOMPARE(found.join(u' '), QStringLiteral("300..601=301 601..1000=399 1030..2030=1000"));
    QCOMPARE(e.gapTotalS, 1700);
    QCOMPARE(e.longestGapS, 1000);

    EvidenceOptions o;
    o.gapS = 399;
    const Evidence wider = computeEvidence(*log, o);
    QCOMPARE(int(wider.gaps.size()), 1);
    QCOMPARE(wider.gapTotalS, 1000);
    QCOMPARE(wider.longestGapS, 1000);
}

void TestEvidence::rangeCutAtMidnight()
{
    // 5 Nov 23:59:30, 6 Nov 00:00:00, 6 Nov 23:59:30, 7 Nov 00:00:00; a high run spans all four.
    const auto log = logFrom("-30 s1=9; 0 s1=9; 86370 s1=9; 86400 s1=9");
    EvidenceOptions o;
    o.from = o.to = QDate(2025, 11, 6);
    const Evidence e = computeEvidence(*log, o);
    QCOMPARE(e.records, 2);
    QCOMPARE(offsetOf(*e.from), 0);
    QCOMPARE(offsetOf(*e.to), 86370);
    // Cut by the range: the run is open at its end and starts at the first reading kept.
    QCOMPARE(describe(e.episodes), QStringLiteral("high_A 0..86370 86370s 2r @1-2 open peak=9 alarm"));

    o.to.reset();
    QCOMPARE(computeEvidence(*log, o).records, 3);
    o.from.reset();
    o.to = QDate(2025, 11, 5);
    QCOMPARE(computeEvidence(*log, o).records, 1);
}

void TestEvidence::emptyRange()
{
    const auto log = logFrom("0 s1=9; 30");
    EvidenceOptions o;
    o.from = QDate(2025, 11, 8);
    o.to = QDate(2025, 11, 7);
    const Evidence e = computeEvidence(*log, o);
    QCOMPARE(e.records, 0);
    QVERIFY(!e.from && !e.to && !e.b && e.episodes.empty() && e.gaps.empty());
    QCOMPARE(e.a.readings, 0);
    QVERIFY(!e.a.min && !e.a.mean && !e.a.mkt);
    QCOMPARE(computeEvidence(*devicelog::makeLogTable()).records, 0);
}

void TestEvidence::kindNames()
{
    const QStringList names{"door_A",         "door_B",     "blackout",    "events_A",  "events_B",
                            "events_monitor", "high_A",     "low_A",       "high_B",    "low_B",
                            "warn_high_A",    "warn_low_A", "warn_high_B", "warn_low_B"};
    QCOMPARE(names.size(), kEpisodeKindCount);
    for (int k = 0; k < kEpisodeKindCount; ++k) {
        QCOMPARE(kindName(EpisodeKind(k)), names[k]);
        QCOMPARE(kindFromName(names[k]), std::optional(EpisodeKind(k)));
    }
    QVERIFY(!kindFromName(u"door"));
    QVERIFY(!kindFromName(u"HIGH_A"));
    QCOMPARE(eventFamily(EpisodeKind::EventsB), QStringLiteral("VANO"));
    QCOMPARE(eventFamily(EpisodeKind::EventsMonitor), QStringLiteral("MONITOR"));
    QCOMPARE(eventFamily(EpisodeKind::HighA), QString());
}

void TestEvidence::missingFieldIsAnError()
{
    MemTable t(QStringLiteral("cdsLog"), {{QStringLiteral("Data"), FieldType::DateTime}});
    QVERIFY_THROWS_EXCEPTION(UserError, computeEvidence(t));
}

void TestEvidence::episodeTable()
{
    const auto log = logFrom("0 eventi_A=5 s1=9; 30 eventi_A=7; 60 eventi_A=5 door=1; 90; 120 s1=-1");
    Evidence e = computeEvidence(*log);
    // Code 5 says "a" and "b", code 7 "b" and "c": each message once, in code order; each code decoded once.
    QStringList asked;
    const MessageLookup lookup = [&](const QString &family, int32_t code) {
        asked << family + u':' + QString::number(code);
        return code == 5 ? QStringList{"a", "b"} : QStringList{"b", "c"};
    };
    auto table = makeEpisodeTable();
    std::vector<int> rows = fillEpisodeTable(*table, e, allKinds(), lookup);
    QCOMPARE(asked, QStringList({"VANO:5", "VANO:7"}));
    QCOMPARE(rows, std::vector<int>({0, 1, 2, 3}));
    const auto cell = [&](int row, const char *field) {
        return table->textAt(row, table->fieldByName(QString::fromLatin1(field)));
    };
    QCOMPARE(cell(0, "Tipo"), QStringLiteral("Eventi VANO A"));
    QCOMPARE(cell(0, "Codici"), QStringLiteral("5, 7"));
    QCOMPARE(cell(0, "Messaggi"), QStringLiteral("a / b / c"));
    QCOMPARE(cell(0, "Durata"), QStringLiteral("90"));
    QCOMPARE(cell(0, "Allarme"), QString()); // not a temperature kind
    QCOMPARE(cell(1, "Tipo"), QStringLiteral("Sopra il limite VANO A"));
    QCOMPARE(cell(1, "Picco"), QStringLiteral("9"));
    QCOMPARE(cell(1, "Allarme"), QStringLiteral("sì"));
    QCOMPARE(cell(3, "Tipo"), QStringLiteral("Sotto il limite VANO A"));
    QCOMPARE(cell(3, "Aperto"), QStringLiteral("in corso"));
    QCOMPARE(cell(1, "Aperto"), QStringLiteral("no"));
    QCOMPARE(table->fieldByName(u"Inizio"), 1);
    QCOMPARE(offsetOf(table->floatAt(2, table->fieldByName(u"Fine"))), 90);

    // Only the chosen kinds; the rows say which episode they show.
    KindSet doorsAndLows{};
    doorsAndLows[size_t(EpisodeKind::DoorA)] = doorsAndLows[size_t(EpisodeKind::LowA)] = true;
    rows = fillEpisodeTable(*table, e, doorsAndLows);
    QCOMPARE(rows, std::vector<int>({2, 3}));
    QCOMPARE(table->recordCount(), 2);
    QCOMPARE(cell(0, "Messaggi"), QString());

    // A longer delay: only the alarm flags change.
    applyAlarmDelay(e, 31);
    rows = fillEpisodeTable(*table, computeEvidence(*log));
    refreshAlarms(*table, e, rows);
    QCOMPARE(cell(1, "Allarme"), QStringLiteral("no"));
    QCOMPARE(cell(3, "Allarme"), QStringLiteral("no"));
    QCOMPARE(cell(1, "Durata"), QStringLiteral("30"));
    QVERIFY(isSecondsField(*table, table->fieldByName(u"Durata")));
    QVERIFY(!isSecondsField(*table, table->fieldByName(u"Letture")));
}

void TestEvidence::statisticsAndGapTables()
{
    const auto log = logFrom("0 s1=9 s1_B=-20 B; 30 s1=2 B; 1000 s1=3 TS1=1");
    const Evidence e = computeEvidence(*log);
    auto stats = makeStatisticsTable();
    fillStatisticsTable(*stats, e);
    QStringList rows;
    for (int p = 0; p < stats->recordCount(); ++p) {
        QStringList cells;
        for (int f = 0; f < stats->fieldCount(); ++f) cells << stats->textAt(stats->rowAt(p), f);
        rows << cells.join(u'|');
    }
    const QString t0 = number(at(0)), t30 = number(at(30)), t1000 = number(at(1000));
    QCOMPARE(rows, QStringList({
                       "VANO A|3|2|" + t30 + "|9|" + t0 + "|" + number(14.0 / 3) + "|" + number(*e.a.mkt) +
                           "|30|0|1|30|" + t0 + "|0",
                       "VANO B|2|-20|" + t0 + "|-18|" + t30 + "|-19|" + number(*e.b->mkt) + "|0|0|0|0||0",
                       "TS1|3|1|" + t1000 + "|5|" + t0 + "|" + number(11.0 / 3) + "|||||||0",
                       "TS2|3|6|" + t0 + "|6|" + t0 + "|6|||||||0",
                   }));

    auto gaps = makeGapTable();
    fillGapTable(*gaps, e);
    QCOMPARE(gaps->recordCount(), 1);
    QCOMPARE(gaps->textAt(0, 2), QStringLiteral("970"));
    QCOMPARE(offsetOf(gaps->floatAt(0, 0)), 30);
}

void TestEvidence::longLogAgreesWithAPlainWalk_data()
{
    QTest::addColumn<bool>("shuffled"); // loaded out of order: the table's order is not the storage order
    // Storage holds a column as tenths only while every value is one, and the
    // pass reads those as they are stored: a sensor with hundredths (TS2) makes
    // it read doubles instead.
    QTest::addColumn<bool>("tenthsOnly");
    // The user's ranges and warning bands instead of the logged limits.
    QTest::addColumn<bool>("rules");
    QTest::newRow("in order, a sensor with hundredths") << false << false << false;
    QTest::newRow("in order, every value in tenths") << false << true << false;
    QTest::newRow("out of order") << true << false << false;
    QTest::newRow("rules, in tenths") << false << true << true;
    QTest::newRow("rules, out of order") << true << false << true;
}

// 10,000 readings (runs, gaps, nulls and compartment-B changes across the
// boundaries of the blocks the pass reads) against a reading-by-reading walk
// written from the definitions.
void TestEvidence::longLogAgreesWithAPlainWalk()
{
    QFETCH(bool, shuffled);
    QFETCH(bool, tenthsOnly);
    QFETCH(bool, rules);
    constexpr int kRows = 10000;
    auto log = devicelog::makeLogTable();
    const auto fld = [&](const char *n) { return log->fieldByName(QString::fromLatin1(n)); };
    const int fData = fld("Data"), fOra = fld("Ora"), fS1 = fld("s1"), fHigh = fld("high_temp_lim"),
              fLow = fld("low_temp_lim"), fDoor = fld("door"), fBlack = fld("assenza_rete"), fEvA = fld("eventi_A"),
              fEvM = fld("eventi_monitor"), fTs1 = fld("TS1"), fTs2 = fld("TS2"), fAddr = fld("address_B"),
              fS1B = fld("s1_B"), fHighB = fld("high_temp_lim_B"), fLowB = fld("low_temp_lim_B"),
              fDoorB = fld("door_B"), fEvB = fld("eventi_B"), fSet = fld("setpoint"), fSetB = fld("setpoint_B");
    uint32_t seed = 7;
    const auto rnd = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<int> rows(kRows);
    for (int i = 0; i < kRows; ++i) rows[size_t(i)] = i;
    if (shuffled)
        for (int i = kRows - 1; i > 0; --i) std::swap(rows[size_t(i)], rows[rnd(uint32_t(i + 1))]);
    double t = kBase;
    std::vector<double> when(kRows);
    for (int i = 0; i < kRows; ++i) {
        // Now and then a gap, and one where each block of the pass begins.
        t += (rnd(500) == 0 || i == 4096 || i == 8192 ? 400 + rnd(4000) : 30) / 86400.0;
        when[size_t(i)] = t;
    }
    for (int i : rows) {
        const bool b = (i / 700) % 3 != 0; // compartment B comes and goes
        log->append();
        log->setFloat(fData, when[size_t(i)]);
        log->setInt(fOra, i); // Ora keeps equal Data in reading order
        const auto maybe = [&](int f, double v) {
            if (rnd(97) == 0) log->setNull(f);
            else log->setFloat(f, v);
        };
        maybe(fS1, (int(rnd(120)) - 20) / 10.0); // -2.0 .. 9.9 around limits 0 .. 8
        maybe(fHigh, rnd(50) == 0 ? 0.0 : 8.0);  // now and then not configured
        maybe(fLow, 0.0);
        maybe(fTs1, (int(rnd(100)) - 50) / 10.0);
        maybe(fTs2, rnd(7) + (tenthsOnly ? 0.2 : 0.25));
        maybe(fSet, rnd(300) == 0 ? 3.5 : 4.0);
        log->setInt(fDoor, (i / 37) % 5 == 0 ? int(rnd(3)) : 0);
        log->setInt(fBlack, (i / 1500) % 4 == 1 ? 1 : 0);
        log->setInt(fEvA, (i / 50) % 7 == 0 ? int(rnd(4)) - 1 : 0);
        log->setInt(fEvM, (i / 300) % 3 == 0 ? 2 : 0);
        log->setText(fAddr, b ? QStringLiteral("02") : QStringLiteral("00"));
        if (b) {
            maybe(fS1B, (int(rnd(100)) - 250) / 10.0); // -25.0 .. -15.1 around -22 .. -16
            log->setFloat(fHighB, -16.0);
            maybe(fSetB, rnd(200) == 0 ? -20.0 : -18.0);
            log->setFloat(fLowB, -22.0);
            log->setInt(fDoorB, (i / 41) % 6 == 0 ? 1 : 0);
            log->setInt(fEvB, (i / 90) % 5 == 0 ? 8 : 0);
        }
        log->post();
    }
    EvidenceOptions o;
    o.delayS = 60;
    o.gapS = 300;
    const TemperatureRange userA{1.0, 7.05}, warnA{1.5, 6.5}, userB{-24.0, std::nullopt}, warnB{-21.0, -17.0};
    if (rules) {
        o.a.limits = userA;
        o.a.warn = warnA;
        o.b.limits = userB;
        o.b.warn = warnB;
    }
    const Evidence e = computeEvidence(*log, o);

    // The walk: every kind's condition per reading, runs closed by the next reading.
    const std::vector<int32_t> &order = log->order();
    QStringList want;
    struct Open {
        int first = -1;
        double peak = NAN;
        QList<int> codes;
    };
    std::array<Open, kEpisodeKindCount> open;
    QList<QPair<double, QString>> listed;
    double sumA = 0, minA = INFINITY, sumTs2 = 0, maxTs2 = -INFINITY;
    std::vector<std::pair<double, double>> readingsA;
    int nA = 0, nTs2 = 0;
    int gaps = 0;
    QStringList changes;
    std::array<double, 6> lastSetting;
    lastSetting.fill(NAN);
    const auto value = [&](int row, int f) { return log->isNullAt(row, f) ? NAN : log->floatAt(row, f); };
    for (int p = 0; p <= int(order.size()); ++p) {
        const bool end = p == int(order.size());
        const int row = end ? -1 : order[size_t(p)];
        bool on[kEpisodeKindCount] = {};
        double s1 = NAN, s1B = NAN;
        int codes[kEpisodeKindCount] = {};
        if (!end) {
            const bool b = log->textAt(row, fAddr) == u"02";
            s1 = value(row, fS1);
            s1B = b ? value(row, fS1B) : NAN;
            const double hi = value(row, fHigh), lo = value(row, fLow), hiB = value(row, fHighB),
                         loB = value(row, fLowB);
            on[0] = log->intAt(row, fDoor) >= 1;
            on[1] = b && log->intAt(row, fDoorB) >= 1;
            on[2] = log->intAt(row, fBlack) >= 1;
            on[3] = log->intAt(row, fEvA) >= 1, codes[3] = log->intAt(row, fEvA);
            on[4] = b && log->intAt(row, fEvB) >= 1, codes[4] = log->intAt(row, fEvB);
            on[5] = log->intAt(row, fEvM) >= 1, codes[5] = log->intAt(row, fEvM);
            on[6] = rules ? s1 > *userA.high : lo < hi && s1 > hi;
            on[7] = rules ? s1 < *userA.low : lo < hi && s1 < lo;
            on[8] = b && (rules ? false : loB < hiB && s1B > hiB);
            on[9] = b && (rules ? s1B < *userB.low : loB < hiB && s1B < loB);
            on[10] = rules && s1 > *warnA.high;
            on[11] = rules && s1 < *warnA.low;
            on[12] = rules && s1B > *warnB.high;
            on[13] = rules && s1B < *warnB.low;
            const int settingFields[] = {fSet, fHigh, fLow, fSetB, fHighB, fLowB};
            for (int f = 0; f < 6; ++f) {
                if (f >= 3 && !b) continue;
                const double v = value(row, settingFields[f]);
                if (v != v) continue;
                if (lastSetting[size_t(f)] == lastSetting[size_t(f)] && v != lastSetting[size_t(f)])
                    changes << QStringLiteral("%1 %2 %3>%4 @%5")
                                   .arg(offsetOf(log->floatAt(row, fData)))
                                   .arg(log->field(settingFields[f]).name, number(lastSetting[size_t(f)]), number(v))
                                   .arg(p);
                lastSetting[size_t(f)] = v;
            }
            if (s1 == s1)
                sumA += s1, ++nA, readingsA.push_back({log->floatAt(row, fData), s1}), minA = std::min(minA, s1);
            if (const double ts2 = value(row, fTs2); ts2 == ts2) sumTs2 += ts2, ++nTs2, maxTs2 = std::max(maxTs2, ts2);
            if (p > 0 &&
                std::llround((log->floatAt(row, fData) - log->floatAt(order[size_t(p - 1)], fData)) * 86400) > 300)
                ++gaps;
        }
        for (int k = 0; k < kEpisodeKindCount; ++k) {
            Open &r = open[size_t(k)];
            if (on[k]) {
                if (r.first < 0) r = Open{p};
                const double v = k == 1 || k == 8 || k == 9 || k >= 12 ? s1B : s1;
                if (k == 7 || k == 9 || k == 11 || k == 13) r.peak = v == v && !(r.peak <= v) ? v : r.peak;
                else if (k < 3 || k == 6 || k == 8 || k == 10 || k == 12)
                    r.peak = v == v && !(r.peak >= v) ? v : r.peak;
                if (codes[k] && !r.codes.contains(codes[k])) r.codes << codes[k];
            } else if (r.first >= 0) {
                const int last = p - 1;
                const double start = log->floatAt(order[size_t(r.first)], fData);
                const double stop = log->floatAt(order[size_t(end ? last : p)], fData);
                QString d = QStringLiteral("%1 %2 %3 @%4-%5%6")
                                .arg(kindName(EpisodeKind(k)))
                                .arg(offsetOf(start))
                                .arg(offsetOf(stop))
                                .arg(r.first)
                                .arg(last)
                                .arg(end ? " open" : "");
                if (r.peak == r.peak) d += QStringLiteral(" peak=") + number(r.peak);
                QStringList c;
                for (int code : r.codes) c << QString::number(code);
                if (!c.isEmpty()) d += QStringLiteral(" codes=") + c.join(u',');
                listed.append({start + k * 1e-9, d}); // by start, then kind
                r = Open{};
            }
        }
    }
    std::stable_sort(listed.begin(), listed.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    for (const auto &l : listed) want << l.second;
    QStringList got;
    for (const Episode &ep : e.episodes) {
        QString d = QStringLiteral("%1 %2 %3 @%4-%5%6")
                        .arg(kindName(ep.kind))
                        .arg(offsetOf(ep.start))
                        .arg(offsetOf(ep.end))
                        .arg(ep.firstPos)
                        .arg(ep.lastPos)
                        .arg(ep.open ? " open" : "");
        if (ep.peak) d += QStringLiteral(" peak=") + number(*ep.peak);
        QStringList c;
        for (int32_t code : ep.codes) c << QString::number(code);
        if (!c.isEmpty()) d += QStringLiteral(" codes=") + c.join(u',');
        got << d;
    }
    QVERIFY(want.size() > 200); // every kind, many runs across the blocks
    QCOMPARE(got, want);
    QCOMPARE(e.a.readings, nA);
    QCOMPARE(*e.a.mean, sumA / nA);
    QCOMPARE(*e.a.mkt, mktByDefinition(readingsA));
    QCOMPARE(e.a.min->value, minA);
    QCOMPARE(e.monitor.ts2.readings, nTs2);
    QCOMPARE(*e.monitor.ts2.mean, sumTs2 / nTs2);
    QCOMPARE(e.monitor.ts2.max->value, maxTs2);
    QCOMPARE(int(e.gaps.size()), gaps);
    QVERIFY(gaps > 5);
    QCOMPARE(describe(e.changes), changes.join(QStringLiteral("; ")));
    QVERIFY(changes.size() > 20);
}

// Every figure of a result, doubles to the last bit.
QString describe(const Evidence &e)
{
    const auto sensor = [](const SensorStats &s) {
        return QStringLiteral("%1 readings, min %2 max %3 mean %4, %5 implausible from %6")
            .arg(s.readings)
            .arg(describe(s.min), describe(s.max), s.mean ? QString::number(*s.mean, 'g', 17) : QStringLiteral("-"))
            .arg(s.implausible)
            .arg(s.firstImplausibleAt ? offsetOf(*s.firstImplausibleAt) : -1);
    };
    const auto compartment = [&](const CompartmentStats &c) {
        return sensor(c) + QStringLiteral(", mkt %1, above %2 below %3, %4 alarms longest %5 first %6")
                               .arg(c.mkt ? QString::number(*c.mkt, 'g', 17) : QStringLiteral("-"))
                               .arg(c.timeAboveS)
                               .arg(c.timeBelowS)
                               .arg(c.alarms)
                               .arg(c.longestAlarmS)
                               .arg(c.firstAlarmAt ? offsetOf(*c.firstAlarmAt) : -1);
    };
    QStringList gaps;
    for (const Gap &g : e.gaps) gaps << QStringLiteral("%1..%2").arg(offsetOf(g.from)).arg(offsetOf(g.to));
    for (const ConfigChange &c : e.changes)
        gaps << QStringLiteral("%1 %2 %3->%4 @%5").arg(offsetOf(c.at)).arg(c.field).arg(c.from).arg(c.to).arg(c.pos);
    return QStringLiteral("%1 records %2..%3\nA %4\nB %5\nTS1 %6\nTS2 %7\ngaps %8 (%9 s, longest %10)\n%11")
        .arg(e.records)
        .arg(e.from ? offsetOf(*e.from) : -1)
        .arg(e.to ? offsetOf(*e.to) : -1)
        .arg(compartment(e.a), e.b ? compartment(*e.b) : QStringLiteral("none"), sensor(e.monitor.ts1),
             sensor(e.monitor.ts2), gaps.join(' '))
        .arg(e.gapTotalS)
        .arg(e.longestGapS)
        .arg(describe(e.episodes));
}

void TestEvidence::streamedInPartsAsOneTable_data()
{
    QTest::addColumn<int>("partRows");
    QTest::addColumn<int>("fromDay"); // days after kBase's; -1: none
    QTest::addColumn<int>("toDay");
    QTest::addColumn<QString>("disorder"); // what puts the readings out of order as loaded
    // Parts smaller and larger than the pass's blocks, ranges cut inside a part.
    QTest::newRow("parts of 1000") << 1000 << -1 << -1 << "";
    QTest::newRow("parts of 4097") << 4097 << -1 << -1 << "";
    QTest::newRow("parts of one reading") << 1 << -1 << -1 << "";
    QTest::newRow("range") << 1000 << 1 << 2 << "";
    QTest::newRow("range of no reading") << 1000 << 30 << -1 << "";
    QTest::newRow("one time twice") << 1000 << -1 << -1 << "equal";
    QTest::newRow("time going back") << 1000 << -1 << -1 << "back";
    QTest::newRow("hour going back") << 1000 << -1 << -1 << "hour";
}

// A log in loading order, in one table and in parts: the same result.
void TestEvidence::streamedInPartsAsOneTable()
{
    QFETCH(int, partRows);
    QFETCH(int, fromDay);
    QFETCH(int, toDay);
    QFETCH(QString, disorder);
    constexpr int kRows = 12000; // four days and some, a reading every 30 s
    auto whole = devicelog::makeLogTable();
    auto part = devicelog::makeLogTable();
    EvidenceOptions o;
    o.delayS = 60;
    if (fromDay >= 0) o.from = dt::toDateTime(kBase).date().addDays(fromDay);
    if (toDay >= 0) o.to = dt::toDateTime(kBase).date().addDays(toDay);
    EvidenceStream stream(o);
    uint32_t seed = 11;
    const auto rnd = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const auto fld = [&](const char *n) { return whole->fieldByName(QString::fromLatin1(n)); };
    const int fData = fld("Data"), fOra = fld("Ora"), fS1 = fld("s1"), fHigh = fld("high_temp_lim"),
              fLow = fld("low_temp_lim"), fDoor = fld("door"), fBlack = fld("assenza_rete"), fEvA = fld("eventi_A"),
              fTs1 = fld("TS1"), fAddr = fld("address_B"), fS1B = fld("s1_B"), fHighB = fld("high_temp_lim_B"),
              fLowB = fld("low_temp_lim_B");
    for (int i = 0; i < kRows; ++i) {
        qint64 t = qint64(i) * 30 + (i > 5000 ? 3600 : 0); // a gap of an hour
        if ((disorder == "equal" || disorder == "hour") && i == 7000) t -= 30;
        if (disorder == "back" && i == 7000) t -= 90;
        const double s1 = i % 2000 < 40 ? 9.5 : (int(rnd(80)) - 10) / 10.0;
        const bool ts1 = rnd(13) != 0, b = (i / 700) % 3 != 0;
        // No tenths in the first half: the pass reads those parts as doubles, the later ones as tenths.
        const double ts1Value = rnd(100) / (i < 6000 ? 7.0 : 10.0), s1B = (int(rnd(100)) - 250) / 10.0;
        const int eventA = (i / 50) % 7 == 0 ? int(rnd(4)) - 1 : 0;
        for (MemTable *table : {whole.get(), part.get()}) {
            table->append();
            table->setFloat(fData, at(t));
            // Ora keeps equal Data in loading order, unless it goes back.
            table->setInt(fOra, disorder == "hour" && i == 7000 ? i - 2 : i);
            table->setFloat(fS1, s1);
            table->setFloat(fHigh, i < 8000 ? 8.0 : 7.5); // a change the result lists
            table->setFloat(fLow, 0.0);
            if (ts1) table->setFloat(fTs1, ts1Value);
            else { // a device null: 0 stands in
                table->setFloat(fTs1, 0.0);
                table->setMissing(fTs1);
            }
            table->setInt(fDoor, (i / 37) % 5 == 0 ? 1 : 0);
            table->setInt(fBlack, i % 3000 < 3 ? 1 : 0);
            table->setInt(fEvA, eventA);
            table->setText(fAddr, b ? QStringLiteral("02") : QStringLiteral("00"));
            if (b) {
                table->setFloat(fS1B, s1B);
                table->setFloat(fHighB, -16.0);
                table->setFloat(fLowB, -22.0);
            }
            table->post();
        }
        if (part->recordCount() == partRows || i == kRows - 1) {
            stream.add(*part);
            part->empty();
        }
    }
    QCOMPARE(stream.inOrder(), disorder.isEmpty() || disorder == "equal");
    if (!stream.inOrder()) return;
    QCOMPARE(describe(stream.finish()), describe(computeEvidence(*whole, o)));
    const TimeWarnings w = stream.timeWarnings(), want = timeWarnings(*whole);
    QCOMPARE(w.equal, want.equal);
    QCOMPARE(w.zeroDate, want.zeroDate);
    QCOMPARE(w.backwards, want.backwards);
}

QTEST_APPLESS_MAIN(TestEvidence)
#include "test_evidence.moc"
