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

#include <QtTest>

using namespace gl;
using namespace gl::evidence;

namespace {

// Fifteen significant digits hide the rounding noise in the last bits of a double, so a peak of
// 9.5 prints as 9.5 and texts can be compared.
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
    // The optional parts follow in a fixed order: open, peak, codes, alarm. Expected texts must
    // keep this order and these spaces, as they are compared as whole strings.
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
    return s;
}

// An empty list gives an empty string, which is how the rows below express that no episode is
// expected.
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

// Checks the single pass that turns a log into episodes, statistics and gaps, and the tables
// filled from its result. Small logs come from logFrom, and results are mostly turned into text by
// describe, so a failure shows the whole difference. The last test builds a long log directly and
// compares the pass with a second, slower computation written out in the test.
class TestEvidence : public QObject {
    Q_OBJECT
private slots:
    void episodes_data();
    void episodes();
    void compartmentStatistics();
    void compartmentBAbsentOrEmpty();
    void alarmDelay_data();
    void alarmDelay();
    void gaps();
    void rangeCutAtMidnight();
    void emptyRange();
    void kindNames();
    void missingFieldIsAnError();
    void episodeTable();
    void statisticsAndGapTables();
    void longLogAgreesWithAPlainWalk_data();
    void longLogAgreesWithAPlainWalk();
};

void TestEvidence::episodes_data()
{
    QTest::addColumn<QString>("readings");
    QTest::addColumn<QString>("expected");

    QTest::newRow("quiet log") << "0; 30; 60"
                               << "";
    // A run ends at the first reading that no longer meets its condition, so 0 and 30 give 0..60.
    // A run that is still on at the last reading ends at that reading and is open, here with 0 s.
    // Without a delay even that is an alarm.
    QTest::newRow("runs at both ends, the last one open")
        << "0 s1=9; 30 s1=9.5; 60; 90 s1=8.5"
        << "high_A 0..60 60s 2r @0-1 peak=9.5 alarm; high_A 90..90 0s 1r @3-3 open peak=8.5 alarm";
    // Both comparisons are strict: 8 is not above the high limit and 0 is not below the low one.
    QTest::newRow("on the limit is no excursion") << "0 s1=8; 30 s1=0"
                                                  << "";
    QTest::newRow("low excursion takes the minimum") << "0; 30 s1=-1; 60 s1=-3; 90 s1=-2; 120"
                                                     << "low_A 30..120 90s 3r @1-3 peak=-3 alarm";
    // The null reading at 30 closes the run at its own time, and 60 starts a new one instead of
    // continuing the old.
    QTest::newRow("a null S1 ends the run")
        << "0 s1=9; 30 s1=null; 60 s1=10; 90"
        << "high_A 0..30 30s 1r @0-0 peak=9 alarm; high_A 60..90 30s 1r @2-2 peak=10 alarm";
    // Limits count only when both are present and low is less than high, so 50 and -50 raise
    // nothing here.
    QTest::newRow("limits equal, reversed or null: none configured")
        << "0 s1=50 low_temp_lim=5 high_temp_lim=5; 30 s1=50 low_temp_lim=8 high_temp_lim=0;"
           "60 s1=50 high_temp_lim=null; 90 s1=-50 low_temp_lim=null"
        << "";
    // The values 1 and 5 belong to one run, while -1 and null both end it. The peak comes from the
    // readings inside the run: 3 and 5 give 5.
    QTest::newRow("door: any value of 1 or more, peak the highest S1")
        << "0 door=1 s1=3; 30 door=5 s1=5; 60 door=-1; 90 door=1 s1=2; 120 door=null; 150"
        << "door_A 0..60 60s 2r @0-1 peak=5; door_A 90..120 30s 1r @3-3 peak=2";
    // Both compartments have a reading during the blackout, but the peak is the highest s1, 7, and
    // s1_B does not enter into it.
    QTest::newRow("blackout with compartment A's peak")
        << "0 B; 30 assenza_rete=1 s1=6 s1_B=-20 B; 60 assenza_rete=2 s1=7 B; 90 B"
        << "blackout 30..90 60s 2r @1-2 peak=7";
    // A change of code does not split the run, and the second 5 is not listed again. The -1 at 90
    // closes it, just as 0 would.
    QTest::newRow("event codes in order of first appearance; negative codes are none")
        << "0 eventi_A=5; 30 eventi_A=7; 60 eventi_A=5; 90 eventi_A=-1; 120 eventi_monitor=3"
        << "events_A 0..90 90s 3r @0-2 codes=5,7; events_monitor 120..120 0s 1r @4-4 open codes=3";
    // The addresses '2', '020' and the empty one are no compartment B, so their door and event
    // values are ignored. Only the reading at 60 counts, and its peak is the inherited -18.
    QTest::newRow("compartment B only on address_B exactly 02")
        << "0 address_B='2' door_B=1 s1_B=-1; 30 address_B='020' door_B=1 eventi_B=4; 60 door_B=1 eventi_B=4 B;"
           "90 address_B='' door_B=1; 120 B"
        << "door_B 60..90 30s 1r @2-2 peak=-18; events_B 60..90 30s 1r @2-2 codes=4";
    // At 60 there is no compartment B, which ends the first run there. At 120 the value jumps from
    // above -15 to below -25, so one reading closes the high run and opens the low one.
    QTest::newRow("a reading without compartment B ends a B run")
        << "0 s1_B=-10 B; 30 s1_B=-11 B; 60; 90 s1_B=-12 B; 120 s1_B=-30 B"
        << "high_B 0..60 60s 2r @0-1 peak=-10 alarm; high_B 90..120 30s 1r @3-3 peak=-12 alarm;"
           " low_B 120..120 0s 1r @4-4 open peak=-30 alarm";
    // The first reading has both limits at -25, the second has no low limit, so 40 is no excursion
    // in either.
    QTest::newRow("B limits not configured") << "0 s1_B=40 high_temp_lim_B=-25 B; 30 s1_B=40 low_temp_lim_B=null B"
                                             << "";
    // The hour between 30 and 3630 counts in full towards the duration, though the run has just
    // three readings.
    QTest::newRow("a gap inside a run does not split it") << "0 s1=9; 30 s1=9; 3630 s1=12; 3660"
                                                          << "high_A 0..3660 3660s 3r @0-2 peak=12 alarm";
    // All four start at 0, so their order is that of the kind enumeration, which kindNames spells
    // out.
    QTest::newRow("same start: listed by kind")
        << "0 s1=20 door=1 assenza_rete=1 eventi_A=2; 30"
        << "door_A 0..30 30s 1r @0-0 peak=20; blackout 0..30 30s 1r @0-0 peak=20;"
           " events_A 0..30 30s 1r @0-0 codes=2; high_A 0..30 30s 1r @0-0 peak=20 alarm";
    // The high run closes at 60, before the door does at 90, yet the door comes first because it
    // started earlier.
    QTest::newRow("listed by start whatever ends first")
        << "0 door=1; 30 door=1 s1=9; 60 door=1; 90"
        << "door_A 0..90 90s 3r @0-2 peak=9; high_A 30..60 30s 1r @1-1 peak=9 alarm";
    // Positions refer to the order by time. The reading at 60 was loaded first but stands at
    // position 2 and ends the run.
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
    // Without a range every reading counts as a record, quiet ones and those with nulls included.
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
    // The log is a temporary that lives until the end of the full expression, long enough for the
    // call that reads it.
    QVERIFY(!computeEvidence(*logFrom("0; 30 address_B='2' s1_B=5")).b);

    // B readings whose S1 is null: the compartment is there, without values.
    const Evidence nulls = computeEvidence(*logFrom("0 B s1_B=null; 30 B s1_B=null"));
    // A B reading makes the compartment present even when it has no temperature. The tests tell
    // "no compartment" from "compartment without values" by this.
    QVERIFY(nulls.b);
    QCOMPARE(nulls.b->readings, 0);
    QVERIFY(!nulls.b->min && !nulls.b->max && !nulls.b->mean && !nulls.b->mkt && !nulls.b->firstAlarmAt);

    // Only B readings count: the A-only reading's empty s1_B stays out.
    const Evidence mixed = computeEvidence(*logFrom("0 B s1_B=-20; 30; 60 B s1_B=-10; 90 B"));
    QCOMPARE(mixed.b->readings, 3);
    QCOMPARE(describe(mixed.b->min), QStringLiteral("-20@0"));
    QCOMPARE(describe(mixed.b->max), QStringLiteral("-10@60"));
    // -10 at 60 is above the limit of -15, and the reading at 90 with -18 ends the excursion after
    // 30 s.
    QCOMPARE(mixed.b->timeAboveS, 30);
    QCOMPARE(mixed.a.alarms, 0);
    QCOMPARE(mixed.b->alarms, 1);
}

void TestEvidence::alarmDelay_data()
{
    QTest::addColumn<qint64>("delay");
    // The flags follow the list of episodes: door, first high, low, last high. Door and first high
    // both start at 0, and the door kind comes first.
    QTest::addColumn<QString>("alarms"); // the alarm flag of each episode, 1 or 0
    QTest::addColumn<int>("countA");
    QTest::addColumn<qint64>("longestA");
    QTest::addColumn<qint64>("firstA"); // -1: none

    // high 0..60 (60 s), low 90..120 (30 s), high 150..150 (open, 0 s); door 0..30 is never an alarm.
    QTest::newRow("no delay: every excursion") << qint64(0) << "0111" << 3 << qint64(60) << qint64(0);
    QTest::newRow("just below the longest") << qint64(59) << "0100" << 1 << qint64(60) << qint64(0);
    // The delay is inclusive: an excursion of 60 s is an alarm at 60 but no longer at 61.
    QTest::newRow("exactly the longest is an alarm") << qint64(60) << "0100" << 1 << qint64(60) << qint64(0);
    QTest::newRow("beyond every excursion") << qint64(61) << "0000" << 0 << qint64(0) << qint64(-1);
    // The excursions of 60 s and 30 s reach the delay, the open one of 0 s does not, hence 0110.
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
    // A failed comparison returns from this lambda only, not from the test. The failure is still
    // recorded, and the second call may add its own.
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
    // The result was computed with the default delay, so the flags, counts, longest alarm and
    // stored option must all be brought up to date, while the time totals stay as they were.
    applyAlarmDelay(again, delay);
    check(again);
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
    // The limit itself is no gap: with 399 the interval 601..1000 drops out and only the 1000 s
    // one remains.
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
    // Both dates are inclusive whole days. The range runs from midnight of the 6th up to, but not
    // including, midnight of the 7th, so offsets 0 and 86370 stay and 86400 does not.
    o.from = o.to = QDate(2025, 11, 6);
    // Positions in the result still count from the start of the whole table: the first reading
    // kept is number 1, not 0.
    const Evidence e = computeEvidence(*log, o);
    QCOMPARE(e.records, 2);
    QCOMPARE(offsetOf(*e.from), 0);
    QCOMPARE(offsetOf(*e.to), 86370);
    // Cut by the range: the run is open at its end and starts at the first reading kept.
    QCOMPARE(describe(e.episodes), QStringLiteral("high_A 0..86370 86370s 2r @1-2 open peak=9 alarm"));

    // An absent date leaves that side open. Without an end the readings 0, 86370 and 86400 remain;
    // without a start, an end on the 5th leaves just the one at -30.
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
    // The start lies after the end. This is not an error but selects nothing, and the result then
    // looks like that of an empty log.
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
    // The table has the time column but none of the others, and the pass refuses it instead of
    // treating the missing fields as null.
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
    QTest::newRow("in order, a sensor with hundredths") << false << false;
    QTest::newRow("in order, every value in tenths") << false << true;
    QTest::newRow("out of order") << true << false;
}

// 10,000 readings (runs, gaps, nulls and compartment-B changes across the
// boundaries of the blocks the pass reads) against a reading-by-reading walk
// written from the definitions.
void TestEvidence::longLogAgreesWithAPlainWalk()
{
    QFETCH(bool, shuffled);
    QFETCH(bool, tenthsOnly);
    constexpr int kRows = 10000;
    auto log = devicelog::makeLogTable();
    const auto fld = [&](const char *n) { return log->fieldByName(QString::fromLatin1(n)); };
    const int fData = fld("Data"), fOra = fld("Ora"), fS1 = fld("s1"), fHigh = fld("high_temp_lim"),
              fLow = fld("low_temp_lim"), fDoor = fld("door"), fBlack = fld("assenza_rete"), fEvA = fld("eventi_A"),
              fEvM = fld("eventi_monitor"), fTs1 = fld("TS1"), fTs2 = fld("TS2"), fAddr = fld("address_B"),
              fS1B = fld("s1_B"), fHighB = fld("high_temp_lim_B"), fLowB = fld("low_temp_lim_B"),
              fDoorB = fld("door_B"), fEvB = fld("eventi_B");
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
        log->setInt(fDoor, (i / 37) % 5 == 0 ? int(rnd(3)) : 0);
        log->setInt(fBlack, (i / 1500) % 4 == 1 ? 1 : 0);
        log->setInt(fEvA, (i / 50) % 7 == 0 ? int(rnd(4)) - 1 : 0);
        log->setInt(fEvM, (i / 300) % 3 == 0 ? 2 : 0);
        log->setText(fAddr, b ? QStringLiteral("02") : QStringLiteral("00"));
        if (b) {
            maybe(fS1B, (int(rnd(100)) - 250) / 10.0); // -25.0 .. -15.1 around -22 .. -16
            log->setFloat(fHighB, -16.0);
            log->setFloat(fLowB, -22.0);
            log->setInt(fDoorB, (i / 41) % 6 == 0 ? 1 : 0);
            log->setInt(fEvB, (i / 90) % 5 == 0 ? 8 : 0);
        }
        log->post();
    }
    EvidenceOptions o;
    o.delayS = 60;
    o.gapS = 300;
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
            on[6] = lo < hi && s1 > hi;
            on[7] = lo < hi && s1 < lo;
            on[8] = b && loB < hiB && s1B > hiB;
            on[9] = b && loB < hiB && s1B < loB;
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
                const double v = k == 1 || k >= 8 ? s1B : s1;
                if (k == 7 || k == 9) r.peak = v == v && !(r.peak <= v) ? v : r.peak;
                else if (k < 3 || k == 6 || k == 8) r.peak = v == v && !(r.peak >= v) ? v : r.peak;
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
}

QTEST_APPLESS_MAIN(TestEvidence)
#include "test_evidence.moc"
