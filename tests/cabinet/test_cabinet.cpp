// The cabinet and its one load: what a load leaves in it (files with their
// readings, product code, warnings, tables), what a refused or failed load
// leaves, and the signals of loads and of the evidence settings.
#include "CabinetLoad.h"
#include "Errors.h"
#include "LogFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace gl;
using namespace gl::cabinet;
using gl::test::at;
using gl::test::LogFolder;
using gl::test::Row;

namespace {

// Two files: two readings of "ONE", then a copy whose damaged -wal loses a commit (six readings, a warning).
void writeTwoFiles(LogFolder &f)
{
    f.write(QStringLiteral("logdb1.db"),
            {Row{at(2024, 9, 1, 9), {{"prod_code", "ONE"}}}, Row{at(2024, 9, 1, 10), {{"prod_code", "ONE"}}}});
    QVERIFY(gl::test::writeWalWithLostFrames(f, QStringLiteral("logdb2.db")));
}

// One reading at noon of each day from 1 to `days` of October 2024.
void writeDays(LogFolder &f, int days)
{
    QList<Row> rows;
    for (int d = 1; d <= days; ++d) rows << Row{at(2024, 10, d), {{"prod_code", "DAYS"}}};
    f.write(QStringLiteral("logdb1.db"), rows);
}

QList<QPair<QString, int>> filesOf(const Cabinet &c)
{
    QList<QPair<QString, int>> r;
    for (const CabinetFile &f : c.files()) r.append({f.name, f.readings});
    return r;
}

} // namespace

class TestCabinet : public QObject {
    Q_OBJECT
private slots:
    void beforeAnyLoad();
    void loadFillsTheCabinet();
    void refusedLoadKeepsWhatWasLoaded_data();
    void refusedLoadKeepsWhatWasLoaded();
    void errorInAFileKeepsTheReadingsBefore();
    void settings_data();
    void settings();
    void loadRenewsTheEvidence();
};

void TestCabinet::beforeAnyLoad()
{
    Cabinet c;
    QCOMPARE(c.log().recordCount(), 0);
    QCOMPARE(c.minMax().recordCount(), 0);
    QVERIFY(c.files().isEmpty());
    QVERIFY(c.folder().isEmpty());
    QVERIFY(!c.productCode()); // no code known yet: not the empty code of a folder read
    QCOMPARE(c.delayS(), 0);
    QCOMPARE(c.gapS(), 300);
    QVERIFY(!c.from() && !c.to());
}

void TestCabinet::loadFillsTheCabinet()
{
    LogFolder f;
    writeTwoFiles(f);
    f.writeBytes(QStringLiteral("Glacelog.db"), "not a log"); // counted by the bar, never read
    Cabinet c;
    QSignalSpy loaded(&c, &Cabinet::loaded), settings(&c, &Cabinet::settingsChanged);
    QList<QString> warned;
    int maximum = -1;
    LoadOptions o;
    o.warned = [&](const devicelog::ImportWarning &w) { warned << w.file; };
    o.progress.begin = [&](int m) { maximum = m; };
    const devicelog::ImportResult &r = loadCabinet(c, f.path(), o);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(settings.count(), 0);
    QCOMPARE(maximum, 3);
    QCOMPARE(c.folder(), f.path());
    QCOMPARE(filesOf(c), (QList<QPair<QString, int>>{{"logdb1.db", 2}, {"logdb2.db", 6}}));
    QCOMPARE(c.log().recordCount(), 8);
    QCOMPARE(c.minMax().recordCount(), 3); // 1 September, 1 and 2 October
    QCOMPARE(c.productCode(), std::optional<QString>(r.productCode));
    QVERIFY(c.productCode() && !c.productCode()->isEmpty());
    QCOMPARE(c.warnings().size(), 1);
    QCOMPARE(c.warnings()[0].file, QStringLiteral("logdb2.db-wal"));
    QCOMPARE(warned, QList<QString>{QStringLiteral("logdb2.db-wal")});
}

void TestCabinet::refusedLoadKeepsWhatWasLoaded_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("no log file") << "nolog"
                                 << "no log files (logdb*.db) in ";
    QTest::newRow("no such folder") << "missing"
                                    << ": no such folder";
    QTest::newRow("a file, not a folder") << "file"
                                          << ": no such folder";
}

void TestCabinet::refusedLoadKeepsWhatWasLoaded()
{
    QFETCH(QString, kind);
    QFETCH(QString, says);
    LogFolder good, bad;
    writeTwoFiles(good);
    bad.writeBytes(QStringLiteral("Glacelog.db"), "x");
    bad.writeBytes(QStringLiteral("logdb1.db-journal"), "x");
    const QString folder = kind == "nolog"     ? bad.path()
                           : kind == "missing" ? bad.file(QStringLiteral("gone"))
                                               : bad.file(QStringLiteral("Glacelog.db"));
    Cabinet c;
    loadCabinet(c, good.path());
    c.setDelayS(600);
    QSignalSpy loaded(&c, &Cabinet::loaded), settings(&c, &Cabinet::settingsChanged);
    try {
        loadCabinet(c, folder, {.throwError = true});
        QFAIL("the folder was not refused");
    } catch (const UserError &e) {
        QVERIFY2(e.text().contains(says), qPrintable(e.text()));
    }
    // As the window keeps what it shows: everything of the earlier load stays.
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(settings.count(), 0);
    QCOMPARE(c.folder(), good.path());
    QCOMPARE(filesOf(c), (QList<QPair<QString, int>>{{"logdb1.db", 2}, {"logdb2.db", 6}}));
    QCOMPARE(c.log().recordCount(), 8);
    QCOMPARE(c.minMax().recordCount(), 3);
    QCOMPARE(c.warnings().size(), 1);
    QVERIFY(c.productCode() && !c.productCode()->isEmpty());
    QCOMPARE(c.delayS(), 600);
}

void TestCabinet::errorInAFileKeepsTheReadingsBefore()
{
    LogFolder f;
    f.write(QStringLiteral("logdb1.db"),
            {Row{at(2024, 9, 1, 9), {{"prod_code", "ONE"}}}, Row{at(2024, 9, 1, 10), {{"prod_code", "ONE"}}}});
    f.writeBytes(QStringLiteral("logdb2.db"), {});
    for (const bool throwError : {false, true}) {
        Cabinet c;
        QSignalSpy loaded(&c, &Cabinet::loaded);
        QString error;
        try {
            error = loadCabinet(c, f.path(), {.throwError = throwError}).error;
            QVERIFY(!throwError);
        } catch (const UserError &e) {
            QVERIFY(throwError);
            error = e.text();
        }
        QVERIFY2(error.contains(QDir::toNativeSeparators(f.file(QStringLiteral("logdb2.db")))), qPrintable(error));
        QCOMPARE(c.lastLoad().error, error);
        QCOMPARE(loaded.count(), 1); // the cabinet changed, error or not
        QCOMPARE(filesOf(c), (QList<QPair<QString, int>>{{"logdb1.db", 2}}));
        QCOMPARE(c.log().recordCount(), 2);
        QCOMPARE(c.productCode(), std::optional<QString>(QStringLiteral("ONE")));
    }

    // No file read to its end: the product code is known to be none.
    LogFolder first;
    first.writeBytes(QStringLiteral("logdb1.db"), {});
    Cabinet c;
    QVERIFY(!loadCabinet(c, first.path()).ok());
    QCOMPARE(c.productCode(), std::optional<QString>(QString()));
}

void TestCabinet::settings_data()
{
    QTest::addColumn<int>("fromDay"); // 0: open
    QTest::addColumn<int>("toDay");
    QTest::addColumn<int>("delayS");
    QTest::addColumn<int>("gapS");
    QTest::addColumn<int>("changes"); // from the three setters, one each
    QTest::addColumn<int>("records"); // readings the evidence counts
    QTest::addColumn<int>("gaps");
    QTest::newRow("as they were") << 0 << 0 << 0 << 300 << 0 << 5 << 4;
    QTest::newRow("range") << 2 << 3 << 0 << 300 << 1 << 2 << 1;
    QTest::newRow("range from one side") << 4 << 0 << 0 << 300 << 1 << 2 << 1;
    QTest::newRow("delay") << 0 << 0 << 600 << 300 << 1 << 5 << 4;
    QTest::newRow("gap") << 0 << 0 << 0 << 86400 << 1 << 5 << 0;
    QTest::newRow("all three") << 1 << 2 << 600 << 86400 << 3 << 2 << 0;
}

void TestCabinet::settings()
{
    QFETCH(int, fromDay);
    QFETCH(int, toDay);
    QFETCH(int, delayS);
    QFETCH(int, gapS);
    QFETCH(int, changes);
    QFETCH(int, records);
    QFETCH(int, gaps);
    LogFolder f;
    writeDays(f, 5);
    Cabinet c;
    loadCabinet(c, f.path());
    QCOMPARE(c.evidence().records, 5); // computed once before the change
    const auto day = [](int d) { return d ? std::optional<QDate>(QDate(2024, 10, d)) : std::nullopt; };
    QSignalSpy changed(&c, &Cabinet::settingsChanged), loaded(&c, &Cabinet::loaded);
    c.setRange(day(fromDay), day(toDay));
    c.setDelayS(delayS);
    c.setGapS(gapS);
    QCOMPARE(changed.count(), changes);
    // The same values again: no change, no signal.
    c.setEvidenceOptions(c.evidenceOptions());
    c.setRange(day(fromDay), day(toDay));
    c.setDelayS(delayS);
    QCOMPARE(changed.count(), changes);
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(c.from(), day(fromDay));
    QCOMPARE(c.to(), day(toDay));
    QCOMPARE(c.delayS(), delayS);
    QCOMPARE(c.gapS(), gapS);
    // The evidence follows the settings.
    QCOMPARE(c.evidence().records, records);
    QCOMPARE(int(c.evidence().gaps.size()), gaps);

    // The same settings given at once from the start: one signal, the same evidence.
    Cabinet once;
    loadCabinet(once, f.path());
    QSignalSpy onceChanged(&once, &Cabinet::settingsChanged);
    once.setEvidenceOptions(c.evidenceOptions());
    QCOMPARE(onceChanged.count(), changes ? 1 : 0);
    QCOMPARE(once.evidence().records, records);
}

void TestCabinet::loadRenewsTheEvidence()
{
    LogFolder five, two;
    writeDays(five, 5);
    writeDays(two, 2);
    Cabinet c;
    loadCabinet(c, five.path());
    c.setRange(QDate(2024, 10, 2), std::nullopt);
    QCOMPARE(c.evidence().records, 4);
    loadCabinet(c, two.path());
    // The settings stay; the evidence is the new readings'.
    QCOMPARE(c.from(), std::optional<QDate>(QDate(2024, 10, 2)));
    QCOMPARE(c.evidence().records, 1);
}

QTEST_GUILESS_MAIN(TestCabinet)
#include "test_cabinet.moc"
