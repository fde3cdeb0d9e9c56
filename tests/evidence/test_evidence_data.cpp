// The evidence of glacelog-cli stats and episodes over real device files
// whose data is not clean: nulls the copy stores as 0, values no probe can
// read, a null Data, time that goes back or repeats, gaps that weigh on MKT,
// fractions of seconds, a range that cuts an episode at its start. Each case
// is a folder and the figures its JSON must hold.
#include "../devicelog/LogFixture.h"
#include "../report/ReportTestSupport.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cmath>

using gl::test::at;
using gl::test::LogFolder;
using gl::test::Row;

namespace {

gl::test::ProgramRun cli(const QStringList &args) { return gl::test::runProgram(QStringLiteral(GLACELOG_CLI), args); }

// 10 January 2024 00:00 plus `s` seconds.
double t(double s) { return at(2024, 1, 10, 0) + s / 86400.0; }

// A freezer's compartment A (limits -25 / -12) at -18 °C, TS1 / TS2 at -17,
// no door, blackout or event; `set` changes the reading.
Row freezerAt(double when, QVariantMap set = {})
{
    QVariantMap m{{"s1", -18.0},       {"high_temp_lim", -12.0}, {"low_temp_lim", -25.0},
                  {"TS1", -17.0},      {"TS2", -17.0},           {"door", 0},
                  {"assenza_rete", 0}, {"eventi_A", 0},          {"eventi_monitor", 0}};
    for (auto it = set.cbegin(); it != set.cend(); ++it) m.insert(it.key(), it.value());
    return Row{when, m, false};
}
Row freezer(double seconds, QVariantMap set = {}) { return freezerAt(t(seconds), std::move(set)); }

// Readings every 60 s from 0, `set` on the reading at index `at`.
QList<Row> minutes(int count, const QMap<int, QVariantMap> &set = {})
{
    QList<Row> rows;
    for (int i = 0; i < count; ++i) rows << freezer(60.0 * i, set.value(i));
    return rows;
}

// The value at a path of keys and indexes ("A.max.value", "gap_list.0.from")
// as text: numbers in 15 significant digits, null, true / false, strings.
QString valueAt(const QJsonValue &root, const QString &path)
{
    QJsonValue v = root;
    for (const QString &key : path.split(u'.')) {
        bool index = false;
        const int i = key.toInt(&index);
        v = index ? v.toArray().at(i) : v.toObject().value(key);
    }
    switch (v.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Undefined:
        return QStringLiteral("(absent)");
    default:
        return QStringLiteral("(container)");
    }
}

// MKT written out: each reading weighs the seconds to the next (at most 300),
// the last one the median of the others.
double timeWeightedMkt(const QList<QPair<double, double>> &secondsAndCelsius)
{
    QList<double> w;
    for (qsizetype i = 0; i + 1 < secondsAndCelsius.size(); ++i)
        w << std::min(300.0, secondsAndCelsius[i + 1].first - secondsAndCelsius[i].first);
    QList<double> sorted = w;
    std::sort(sorted.begin(), sorted.end());
    const qsizetype n = sorted.size();
    w << (sorted[(n - 1) / 2] + sorted[n / 2]) / 2;
    double k = 0, total = 0;
    for (qsizetype i = 0; i < w.size(); ++i) {
        k += w[i] * std::exp(-10000.0 / (secondsAndCelsius[i].second + 273.15));
        total += w[i];
    }
    return 10000.0 / -std::log(k / total) - 273.15;
}

} // namespace

class TestEvidenceData : public QObject {
    Q_OBJECT
private slots:
    void figures_data();
    void figures();
    void nullsStayZeroInTheCounters();
    void reportTellsWhatStatsTell();
    void reversedRange_data();
    void reversedRange();
};

void TestEvidenceData::figures_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("args");     // after the folder; the first word is the command
    QTest::addColumn<QStringList>("expected"); // "path=value"

    QTest::newRow("a null S1 is no reading and no excursion")
        << minutes(5, {{2, {{"s1", QVariant()}}}}) << QStringList{"stats"}
        << QStringList{"A.readings=4", "A.max.value=-18", "A.mean=-18", "A.mkt=-18", "A.alarms=0", "A.time_above_s=0"};
    QTest::newRow("a null S1 gives no episode")
        << minutes(5, {{2, {{"s1", QVariant()}}}}) << QStringList{"episodes", "--kind", "high_A"}
        << QStringList{"0=(absent)"};
    QTest::newRow("an empty low limit is no limit")
        << minutes(3, {{0, {{"s1", -1.0}, {"low_temp_lim", QVariant()}, {"high_temp_lim", 8.0}}},
                       {1, {{"s1", -1.0}, {"low_temp_lim", QVariant()}, {"high_temp_lim", 8.0}}}})
        << QStringList{"stats"} << QStringList{"A.alarms=0", "A.time_below_s=0", "A.min.value=-18"};
    QTest::newRow("an empty high limit is no limit")
        << minutes(3, {{1, {{"s1", 5.0}, {"high_temp_lim", QVariant()}}}}) << QStringList{"stats"}
        << QStringList{"A.alarms=0", "A.time_above_s=0"};
    QTest::newRow("a missing TS2 probe has no figures")
        << minutes(3, {{0, {{"TS2", QVariant()}}}, {1, {{"TS2", QVariant()}}}, {2, {{"TS2", QVariant()}}}})
        << QStringList{"stats"}
        << QStringList{"monitor.TS2.readings=0", "monitor.TS2.mean=null", "monitor.TS2.max=null",
                       "monitor.TS1.readings=3"};
    QTest::newRow("values no probe reads are counted apart")
        << minutes(4, {{0, {{"s1", 4.0}}}, {1, {{"s1", -273.15}}}, {2, {{"s1", -300.0}}}, {3, {{"s1", 4.0}}}})
        << QStringList{"stats"}
        << QStringList{"A.readings=2",  "A.implausible=2", "A.first_implausible_at=2024-01-10 00:01:00",
                       "A.min.value=4", "A.mkt=4",         "A.mean=4"};
    QTest::newRow("sentinels make no excursion")
        << minutes(3, {{1, {{"s1", 3276.7}}}, {2, {{"TS1", 1e308}}}}) << QStringList{"stats"}
        << QStringList{"A.alarms=0",           "A.implausible=1",
                       "A.max.value=-18",      "monitor.TS1.implausible=1",
                       "monitor.TS1.mean=-17", "monitor.TS1.first_implausible_at=2024-01-10 00:02:00"};
    QTest::newRow("the edges of the plausible range are readings")
        << minutes(2, {{0, {{"TS1", -100.0}}}, {1, {{"TS1", 150.0}}}}) << QStringList{"stats"}
        << QStringList{"monitor.TS1.readings=2", "monitor.TS1.implausible=0"};
    QTest::newRow("sentinels never end in a mean of inf")
        << minutes(2, {{0, {{"TS2", 1.7e308}}}, {1, {{"TS2", 1.7e308}}}}) << QStringList{"stats"}
        << QStringList{"monitor.TS2.mean=null", "monitor.TS2.implausible=2"};

    QList<Row> zero = minutes(3);
    zero.insert(1, Row{0.0, {{"Data", QVariant()}}, false});
    QTest::newRow("a null Data is left out and warned of")
        << zero << QStringList{"stats"}
        << QStringList{"records=3", "from=2024-01-10 00:00:00", "gaps=0", "time_order.zero_date=1",
                       "time_order.backwards=0"};
    QTest::newRow("time going back is warned of")
        << QList<Row>{freezer(0), freezer(120), freezer(60), freezer(180)} << QStringList{"stats"}
        << QStringList{"records=4", "time_order.backwards=1", "time_order.first_backwards_at=2024-01-10 00:01:00",
                       "time_order.equal_times=0"};
    QTest::newRow("equal times are warned of")
        << QList<Row>{freezer(0), freezer(60), freezer(60), freezer(120)} << QStringList{"stats"}
        << QStringList{"time_order.equal_times=1", "time_order.backwards=0",
                       "warnings.0=1 readings at the same "
                       "time as another"};

    // 5 °C every minute for ten minutes, 40 °C for one reading, two hours of nothing, then 5 °C again.
    QList<Row> gap;
    QList<QPair<double, double>> weighed;
    for (int i = 0; i < 10; ++i)
        gap << freezer(60.0 * i, {{"s1", 5.0}, {"high_temp_lim", 50.0}}), weighed << qMakePair(60.0 * i, 5.0);
    gap << freezer(600, {{"s1", 40.0}, {"high_temp_lim", 50.0}}), weighed << qMakePair(600.0, 40.0);
    gap << freezer(7800, {{"s1", 5.0}, {"high_temp_lim", 50.0}}), weighed << qMakePair(7800.0, 5.0);
    QTest::newRow("MKT weighs each reading by its time, a gap at most the threshold")
        << gap << QStringList{"stats"}
        << QStringList{"A.mkt=" + QString::number(timeWeightedMkt(weighed), 'g', 15),
                       "A.mean=" + QString::number((11 * 5.0 + 40.0) / 12, 'g', 15)};

    QTest::newRow("times in whole seconds, the fraction cut")
        << QList<Row>{freezer(0.6, {{"s1", -10.0}}), freezer(60.9)} << QStringList{"episodes", "--kind", "high_A"}
        << QStringList{"0.start=2024-01-10 00:00:00", "0.end=2024-01-10 00:01:00", "0.duration_s=60"};

    const auto cut = QList<Row>{freezerAt(at(2024, 1, 9, 23, 59), {{"s1", -10.0}}),
                                freezerAt(at(2024, 1, 10, 0, 0), {{"s1", -10.0}}), freezerAt(at(2024, 1, 10, 0, 1))};
    QTest::newRow("an episode cut by the range's start is open at its start")
        << cut << QStringList{"episodes", "--kind", "high_A", "--from", "2024-01-10"}
        << QStringList{"0.open_start=true", "0.open=false", "0.start=2024-01-10 00:00:00"};
    QTest::newRow("the whole log: the same episode from its first reading")
        << cut << QStringList{"episodes", "--kind", "high_A"}
        << QStringList{"0.open_start=true", "0.start=2024-01-09 23:59:00", "0.duration_s=120"};
    QTest::newRow("an episode after the first reading is not open at its start")
        << minutes(3, {{1, {{"s1", -10.0}}}}) << QStringList{"episodes", "--kind", "high_A"}
        << QStringList{"0.open_start=false", "0.open=false"};

    // A rotating log: logdb1 was written last and holds the later day.
    QTest::newRow("without a range, every reading loaded")
        << QList<Row>{} << QStringList{"stats"} << QStringList{"records=4", "to=2024-01-11 00:01:00", "A.alarms=1"};
}

void TestEvidenceData::figures()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, args);
    QFETCH(QStringList, expected);
    LogFolder folder;
    if (rows.isEmpty()) { // the rotating log
        folder.write(QStringLiteral("logdb1.db"),
                     {Row{at(2024, 1, 11, 0, 0), {{"s1", 9.0}}, false}, Row{at(2024, 1, 11, 0, 1), {}, false}});
        folder.write(QStringLiteral("logdb2.db"),
                     {Row{at(2024, 1, 10, 0, 0), {}, false}, Row{at(2024, 1, 10, 0, 1), {}, false}});
    } else {
        folder.write(QStringLiteral("logdb1.db"), rows);
    }
    QStringList command{args.first(), folder.path()};
    command << args.mid(1);
    const auto r = cli(command);
    QVERIFY2(r.status == 0, r.err.constData());
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &pe);
    QVERIFY2(pe.error == QJsonParseError::NoError, r.out.constData()); // no bare inf or nan
    const QJsonValue root = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    for (const QString &e : expected) {
        const QString path = e.section(u'=', 0, 0), want = e.section(u'=', 1);
        QCOMPARE(path + u'=' + valueAt(root, path), e);
    }
}

void TestEvidenceData::nullsStayZeroInTheCounters()
{
    // What the log record's copy rule says still holds: a null S1 reads 0 in the
    // daily extremes, while the evidence leaves it out.
    LogFolder folder;
    folder.write(QStringLiteral("logdb1.db"), minutes(3, {{1, {{"s1", QVariant()}}}}));
    const auto summary = cli({"summary", folder.path()});
    QVERIFY2(summary.status == 0, summary.err.constData());
    const QJsonObject day = QJsonDocument::fromJson(summary.out).object()["daily"].toArray()[0].toObject();
    QCOMPARE(day["S1_Max"].toDouble(), 0.0);
    const auto readings = cli({"readings", folder.path()});
    QVERIFY(readings.out.contains(",0,")); // the grid's 0
    const auto stats = cli({"stats", folder.path()});
    QCOMPARE(valueAt(QJsonDocument::fromJson(stats.out).object(), "A.max.value"), QStringLiteral("-18"));
}

void TestEvidenceData::reportTellsWhatStatsTell()
{
    // A rotating log (logdb1 written last, with the later day and an alarm),
    // a null S1, a sentinel, a repeated hour and an episode open at both ends:
    // the report without a range says what stats says.
    LogFolder folder;
    folder.write(QStringLiteral("logdb1.db"),
                 {Row{at(2024, 1, 11, 0, 0), {{"s1", 9.0}}, false}, Row{at(2024, 1, 11, 0, 1), {}, false},
                  Row{at(2024, 1, 11, 0, 2), {{"s1", QVariant()}, {"TS2", -300.0}}, false},
                  Row{at(2024, 1, 11, 0, 2), {{"door", 1}}, false}});
    folder.write(QStringLiteral("logdb2.db"),
                 {Row{at(2024, 1, 10, 0, 0), {{"door", 1}}, false}, Row{at(2024, 1, 10, 0, 1), {}, false}});
    const QString pdf = folder.file(QStringLiteral("r.pdf"));
    const auto r = cli({"report", folder.path(), pdf, "--scope", "full"});
    QVERIFY2(r.status == 0, r.err.constData());
    QVERIFY2(r.out.contains(", 6 readings,"), r.out.constData());
    const QString text = gl::test::readPdf(pdf).text;
    QVERIFY2(text.contains(QStringLiteral("VANO A: 1 allarme")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("10/01/2024 - 11/01/2024")));
    QVERIFY(text.contains(QStringLiteral("Letture non plausibili")));
    QVERIFY(text.contains(QStringLiteral("1 letture con l'ora che torna indietro, la prima il 10/01/2024 00:00:00")));
    QVERIFY(text.contains(QStringLiteral("1 letture con la stessa ora di un'altra")));
    QVERIFY(text.contains(QStringLiteral("pesata sul tempo")));
    QVERIFY(!text.contains(QStringLiteral("inf")));
    // The door runs at both ends of the range are in progress there.
    QVERIFY2(text.count(QStringLiteral("in corso")) == 2, qPrintable(text));
}

void TestEvidenceData::reversedRange_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("stats") << "stats";
    QTest::newRow("episodes") << "episodes";
    QTest::newRow("report") << "report";
}

void TestEvidenceData::reversedRange()
{
    QFETCH(QString, command);
    LogFolder folder;
    folder.write(QStringLiteral("logdb1.db"), minutes(2));
    QStringList args{command, folder.path()};
    if (command == u"report") args << folder.file(QStringLiteral("out.pdf"));
    args << "--from"
         << "2024-01-11"
         << "--to"
         << "2024-01-10";
    const auto r = cli(args);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("glacelog-cli: the range starts after it ends: --from 2024-01-11 is after --to "
                            "2024-01-10\nusage: glacelog-cli "),
             r.err.constData());
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("out.pdf"))));
}

QTEST_GUILESS_MAIN(TestEvidenceData)
#include "test_evidence_data.moc"
