// The fleet's core: verdicts, which folders are cabinets and in which order,
// shards, the cache file, and a run that is cancelled.
#include "CabinetStream.h"
#include "FleetFixture.h"
#include "FleetRun.h"
#include "Errors.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QTest>

using gl::test::at;
using gl::test::LogFolder;
using gl::test::Row;
using namespace gl::fleet;

Q_DECLARE_METATYPE(gl::fleet::Verdict)

class TestFleet : public QObject {
    Q_OBJECT
private slots:
    void verdicts_data();
    void verdicts();
    void cabinetsInNaturalOrder();
    void shardsCoverTheWhole();
    void cacheKeepsFigures();
    void cacheKeyFollowsTheFiles();
    void cancelledRun();
    void streamedAsLoadedWhole_data();
    void streamedAsLoadedWhole();
};

void TestFleet::verdicts_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<gl::fleet::Verdict>("verdict");
    QTest::newRow("quiet") << "" << Verdict::Ok;
    QTest::newRow("alarm A") << "alarmA" << Verdict::Alarm;
    QTest::newRow("alarm B") << "alarmB" << Verdict::Alarm;
    QTest::newRow("alarm beats the warnings") << "alarmA stale gaps" << Verdict::Alarm;
    QTest::newRow("gaps of 1 % of the span") << "gaps1" << Verdict::Ok;
    QTest::newRow("gaps over 1 %") << "gaps" << Verdict::Warning;
    QTest::newRow("implausible readings") << "implausible" << Verdict::Warning;
    QTest::newRow("import warning") << "warning" << Verdict::Warning;
    QTest::newRow("two days old") << "twoDays" << Verdict::Ok;
    QTest::newRow("older than two days") << "stale" << Verdict::Warning;
    QTest::newRow("no reading") << "empty" << Verdict::Warning;
    QTest::newRow("error") << "error" << Verdict::Error;
}

void TestFleet::verdicts()
{
    QFETCH(QString, change);
    QFETCH(gl::fleet::Verdict, verdict);
    // Ten days of readings up to an hour before `now`.
    const double now = at(2025, 6, 11, 12);
    FleetRow row;
    CabinetFigures &f = row.figures;
    f.from = now - 10.0 - 1.0 / 24;
    f.to = now - 1.0 / 24;
    f.b = CompartmentFigures{};
    const QStringList c = change.split(' ');
    if (c.contains("alarmA")) f.a.alarms = 1;
    if (c.contains("alarmB")) f.b->alarms = 2;
    if (c.contains("gaps1")) f.gapTotalS = 10 * 864;
    if (c.contains("gaps")) f.gapTotalS = 10 * 864 + 1;
    if (c.contains("implausible")) f.implausible = 3;
    if (c.contains("warning")) f.warnings = 1;
    if (c.contains("twoDays")) f.to = now - 2.0;
    if (c.contains("stale")) f.to = now - 2.0 - 1.0 / 86400;
    if (c.contains("empty")) f.from = f.to = std::nullopt;
    if (c.contains("error")) row.error = QStringLiteral("logdb1.db: file is not a database");
    QCOMPARE(verdictOf(row, now), verdict);
}

void TestFleet::cabinetsInNaturalOrder()
{
    LogFolder root;
    for (const char *name : {"site10", "site2", "Site3", "empty", "other", "site1"})
        root.makeFolder(QString::fromLatin1(name));
    for (const char *name : {"site10/logdb1.db", "site2/LOGDB7.DB", "Site3/logdb2.db", "site1/logdb1.db"})
        root.write(QString::fromLatin1(name), {Row{at(2025, 1, 1)}});
    root.writeBytes(QStringLiteral("other/logdb1.db-journal"), "x");
    root.writeBytes(QStringLiteral("logdb1.db"), "x"); // the root's own file: no cabinet
    QCOMPARE(cabinetFolders(root.path()), QStringList({"site1", "site2", "Site3", "site10"}));
    bool thrown = false;
    try {
        cabinetFolders(root.file(QStringLiteral("missing")));
    } catch (const gl::UserError &) {
        thrown = true;
    }
    QVERIFY(thrown);
}

void TestFleet::shardsCoverTheWhole()
{
    const QStringList all{"a", "b", "c", "d", "e", "f", "g"};
    QCOMPARE(shardOf(all, 0, 3), QStringList({"a", "d", "g"}));
    QCOMPARE(shardOf(all, 1, 3), QStringList({"b", "e"}));
    QCOMPARE(shardOf(all, 2, 3), QStringList({"c", "f"}));
    QCOMPARE(shardOf(all, 0, 1), all);
    QCOMPARE(shardOf(all, 7, 8), QStringList());
}

void TestFleet::cacheKeepsFigures()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/fleet.json")); // the folder is made
    CabinetFigures f;
    f.productCode = QStringLiteral("GLX-1");
    f.files = QStringList{"logdb1.db", "logdb2.db"};
    f.records = 99;
    f.from = at(2025, 1, 1, 0, 0, 30);
    f.to = at(2025, 1, 2);
    f.gaps = 3;
    f.gapTotalS = 4000;
    f.warnings = 1;
    f.a.alarms = 2;
    f.a.timeAboveS = 70;
    f.a.longestAlarmS = 40;
    f.a.firstAlarmAt = at(2025, 1, 1, 3);
    f.a.mkt = 4.123456789012345;
    f.a.min = -0.1;
    f.a.max = 9.5;
    f.blackouts = 5;
    {
        FleetCache cache(path);
        cache.put(QStringLiteral("/r/c1"), QStringLiteral("k1"), f);
        cache.save();
    }
    FleetCache again(path);
    const auto got = again.find(QStringLiteral("/r/c1"), QStringLiteral("k1"));
    QVERIFY(got);
    QCOMPARE(got->productCode, f.productCode);
    QCOMPARE(got->files, f.files);
    QCOMPARE(got->records, 99);
    QCOMPARE(got->from, f.from);
    QCOMPARE(got->a.mkt, f.a.mkt); // exactly
    QCOMPARE(got->a.min, f.a.min);
    QCOMPARE(got->a.firstAlarmAt, f.a.firstAlarmAt);
}

void TestFleet::cacheKeyFollowsTheFiles()
{
    LogFolder folder;
    folder.write(QStringLiteral("logdb1.db"), {Row{at(2025, 1, 1)}});
    const QString k = FleetCache::keyOf(folder.path(), QStringLiteral("opts"));
    QCOMPARE(FleetCache::keyOf(folder.path(), QStringLiteral("opts")), k);
    QVERIFY(FleetCache::keyOf(folder.path(), QStringLiteral("other")) != k);
    folder.writeBytes(QStringLiteral("logdb1.db-wal"), "x");
    const QString withWal = FleetCache::keyOf(folder.path(), QStringLiteral("opts"));
    QVERIFY(withWal != k);
    // Whatever the letter case the import takes.
    folder.write(QStringLiteral("LOGDB7.DB"), {Row{at(2025, 1, 2)}});
    QVERIFY(FleetCache::keyOf(folder.path(), QStringLiteral("opts")) != withWal);
    // Other files play no part.
    const QString withUpper = FleetCache::keyOf(folder.path(), QStringLiteral("opts"));
    folder.writeBytes(QStringLiteral("readme.txt"), "x");
    QCOMPARE(FleetCache::keyOf(folder.path(), QStringLiteral("opts")), withUpper);
}

void TestFleet::cancelledRun()
{
    LogFolder root;
    for (int i = 0; i < 6; ++i) {
        root.makeFolder(QStringLiteral("c%1").arg(i));
        root.write(QStringLiteral("c%1/logdb1.db").arg(i), {Row{at(2025, 1, 1)}, Row{at(2025, 1, 1, 13)}});
    }
    const QStringList folders = cabinetFolders(root.path());
    std::atomic<bool> cancel{false};
    FleetRunOptions o;
    o.jobs = 1;
    o.cancel = &cancel;
    QList<int> seen;
    runFleet(root.path(), folders, o, [&](int position, const FleetRow &row) {
        QVERIFY(row.ok());
        QCOMPARE(row.figures.records, 2);
        seen << position;
        if (seen.size() == 2) cancel = true;
    });
    QCOMPARE(seen, QList<int>({0, 1}));

    // Many workers: every row once.
    cancel = false;
    o.jobs = 4;
    seen.clear();
    runFleet(root.path(), folders, o, [&](int position, const FleetRow &) { seen << position; });
    std::sort(seen.begin(), seen.end());
    QCOMPARE(seen, QList<int>({0, 1, 2, 3, 4, 5}));
}

// Every figure of a row, doubles to the last bit, for a comparison that shows what differs.
QString figuresText(const FleetRow &row)
{
    const auto num = [](const std::optional<double> &v) {
        return v ? QString::number(*v, 'g', 17) : QStringLiteral("none");
    };
    const auto compartment = [&](const CompartmentFigures &c) {
        return QStringLiteral("alarms %1 above %2 below %3 longest %4 first %5 mkt %6 min %7 max %8")
            .arg(c.alarms)
            .arg(c.timeAboveS)
            .arg(c.timeBelowS)
            .arg(c.longestAlarmS)
            .arg(num(c.firstAlarmAt), num(c.mkt), num(c.min), num(c.max));
    };
    const CabinetFigures &f = row.figures;
    return QStringLiteral("error '%1' code %2 files %3 records %4 from %5 to %6 gaps %7 (%8 s) implausible %9 "
                          "warnings %10 blackouts %11\nA: %12\nB: %13")
        .arg(row.error, f.productCode.value_or(QStringLiteral("none")), f.files.join(' '))
        .arg(f.records)
        .arg(num(f.from), num(f.to))
        .arg(f.gaps)
        .arg(f.gapTotalS)
        .arg(f.implausible)
        .arg(f.warnings)
        .arg(f.blackouts)
        .arg(compartment(f.a), f.b ? compartment(*f.b) : QStringLiteral("none"));
}

void TestFleet::streamedAsLoadedWhole_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("range"); // "from..to", either side may be empty
    QTest::addColumn<bool>("streamed");
    // Streamed a thousand readings at a time: runs, gaps and ranges across
    // those parts, values that are no tenths, readings at one time.
    QTest::newRow("parts") << "parts"
                           << ".." << true;
    QTest::newRow("range from inside a part") << "parts"
                                              << "2025-03-02.." << true;
    QTest::newRow("range to inside a part") << "parts"
                                            << "..2025-03-01" << true;
    QTest::newRow("range of no reading") << "parts"
                                         << "2025-04-01.." << true;
    QTest::newRow("two files one after the other") << "twoFiles"
                                                   << ".." << true;
    QTest::newRow("readings at one time") << "equalTimes"
                                          << ".." << true;
    QTest::newRow("zero date-time first") << "zeroFirst"
                                          << ".." << true;
    // A rotating log: the files in the order of their readings.
    QTest::newRow("rotating files") << "rotating"
                                    << ".." << true;
    QTest::newRow("three rotating files") << "threeRotating"
                                          << ".." << true;
    QTest::newRow("rotating files, range") << "threeRotating"
                                           << "2025-03-02..2025-03-02" << true;
    // Loaded whole: readings out of order, a -wal, a file the import refuses.
    QTest::newRow("rotating files at one time") << "rotatingTouching"
                                                << ".." << false;
    QTest::newRow("overlapping files") << "overlapping"
                                       << ".." << false;
    QTest::newRow("clock set back") << "setBack"
                                    << ".." << false;
    QTest::newRow("wrapped round") << "wrapped"
                                   << ".." << false;
    QTest::newRow("zero date-time later") << "zeroLater"
                                          << ".." << false;
    QTest::newRow("lost -wal frames") << "wal"
                                      << ".." << false;
    QTest::newRow("bad value") << "badValue"
                               << ".." << false;
}

void TestFleet::streamedAsLoadedWhole()
{
    QFETCH(QString, shape);
    QFETCH(QString, range);
    QFETCH(bool, streamed);
    const QString from = range.section("..", 0, 0), to = range.section("..", 1);
    using gl::test::readings;
    LogFolder cabinet;
    const double start = at(2025, 3, 1, 12);
    const double step = 30.0 / 86400;
    if (shape == "parts") {
        QMap<int, double> s1;
        for (int i = 1000; i < 1050; ++i) s1.insert(i, 9.5);              // too warm across the first part's end
        for (int i = 300; i < 400; ++i) s1.insert(i, 4.0 + i / 1000.0);   // no tenths, in the first part
        for (int i = 2500; i < 2510; ++i) s1.insert(i, 4.0 + i / 1000.0); // and the third
        s1.insert(2100, -300.0);                                          // a probe fault
        // Parts of 1024 readings: a gap between the second and the third.
        cabinet.write("logdb1.db", readings(start, 3100, true, s1, 2048, 2070));
    } else if (shape == "twoFiles" || shape == "rotating") {
        const double later = start + 1500 * step;
        cabinet.write("logdb1.db", readings(shape == "twoFiles" ? start : later, 1500, false, {{1499, 9.5}}));
        cabinet.write("logdb2.db", readings(shape == "twoFiles" ? later : start, 1500, false, {{0, 9.5}}));
    } else if (shape == "threeRotating") {
        cabinet.write("logdb1.db", readings(start + 1.0, 1500, true, {{3, 9.5}}));
        cabinet.write("logdb2.db", readings(start + 2.0, 1500, true));
        cabinet.write("logdb3.db", readings(start, 1500, true, {}, 10, 20));
    } else if (shape == "rotatingTouching" || shape == "overlapping") {
        // The second file's readings end where (or after) the first file's begin.
        const int count = shape == "overlapping" ? 1510 : 1501;
        cabinet.write("logdb1.db", readings(start + 1500 * step, 1500, false));
        cabinet.write("logdb2.db", readings(start, count, false));
    } else if (shape == "wrapped") { // a ring log: its later readings in the first rows
        QList<Row> rows = readings(start, 1500, true, {{1400, 9.5}});
        std::rotate(rows.begin(), rows.begin() + 700, rows.end());
        cabinet.write("logdb1.db", rows);
    } else if (shape == "equalTimes" || shape == "setBack") {
        QList<Row> rows = readings(start, 1500, true);
        rows.insert(1200, Row{start + (shape == "equalTimes" ? 1199 : 1000) * step});
        cabinet.write("logdb1.db", rows);
    } else if (shape == "zeroFirst" || shape == "zeroLater") {
        QList<Row> rows = readings(start, 1500, false);
        rows.insert(shape == "zeroFirst" ? 0 : 1100, Row{start, {{"Data", QVariant()}}, false});
        cabinet.write("logdb1.db", rows);
    } else if (shape == "wal") {
        QVERIFY(gl::test::writeWalWithLostFrames(cabinet, "logdb1.db"));
    } else if (shape == "badValue") {
        cabinet.write("logdb1.db", {Row{start}, Row{start + step, {{"watt", "x"}}}});
    }
    gl::evidence::EvidenceOptions o;
    if (!from.isEmpty()) o.from = QDate::fromString(from, Qt::ISODate);
    if (!to.isEmpty()) o.to = QDate::fromString(to, Qt::ISODate);
    const QString path = cabinet.path();
    const FleetRow whole = summariseCabinet(path, o);
    QCOMPARE(whole.ok(), shape != "badValue");
    const auto figures = streamCabinet(path, o);
    QCOMPARE(figures.has_value(), streamed);
    if (figures) {
        FleetRow row = whole;
        row.figures = *figures;
        QCOMPARE(figuresText(row), figuresText(whole));
    }
    // The run takes whichever way the folder allows, and its row is the whole load's.
    FleetRunOptions run;
    run.evidence = o;
    run.jobs = 2;
    QString ran;
    runFleet(QFileInfo(path).path(), {QFileInfo(path).fileName()}, run,
             [&](int, const FleetRow &row) { ran = figuresText(row); });
    QCOMPARE(ran, figuresText(whole));
}

QTEST_GUILESS_MAIN(TestFleet)
#include "test_fleet.moc"
