// The one table of episode kinds and the words every output takes from it:
// the CLI's names, the Italian labels the page, its XLSX and the report
// show, the fields (the arrows' own for the six they find), the flag words
// of the episode grid, and the counters' tooltips.
#include "EpisodeKinds.h"
#include "EpisodeSearch.h"
#include "EpisodeTotals.h"
#include "EvidenceTables.h"

#include <QtTest>
#include <numeric>

using namespace gl;
using namespace gl::evidence;

Q_DECLARE_METATYPE(gl::evidence::EpisodeKind)

namespace {

// A stand-in for the dictionary: a few English rows, any other text as it is.
QString english(const QString &italian)
{
    static const QHash<QString, QString> rows{
        {"Porta VANO A", "Door A"}, {"Sopra il limite VANO A", "Above limit A"}, {"sì", "yes"},
        {"in corso", "running"},    {"%1 aperture, %2", "%1 openings, %2"},      {"1 apertura, %1", "1 opening, %1"}};
    return rows.value(italian, italian);
}

Episode episode(EpisodeKind k, int64_t seconds, bool open = false, bool alarm = false)
{
    Episode e;
    e.kind = k;
    e.durationS = seconds;
    e.open = open;
    e.alarm = alarm;
    return e;
}

} // namespace

class TestEpisodeKinds : public QObject {
    Q_OBJECT
private slots:
    void table_data();
    void table();
    void orderIsTheEnumsOrder();
    void episodeGridWords_data();
    void episodeGridWords();
    void wordsLookedUpOnceAndOnlyWhenShown();
    void counterToolTips_data();
    void counterToolTips();
};

void TestEpisodeKinds::table_data()
{
    QTest::addColumn<EpisodeKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("search"); // the arrows' kind; empty: not one the arrows find
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("compartmentB");
    QTest::addColumn<bool>("temperature");
    using K = EpisodeKind;
    QTest::newRow("door A") << K::DoorA << "door_A"
                            << "Porta VANO A"
                            << "door"
                            << "door"
                            << "" << false << false;
    QTest::newRow("door B") << K::DoorB << "door_B"
                            << "Porta VANO B"
                            << "door_B"
                            << "door_B"
                            << "" << true << false;
    QTest::newRow("blackout") << K::Blackout << "blackout"
                              << "Blackout"
                              << "assenza_rete"
                              << "assenza_rete"
                              << "" << false << false;
    QTest::newRow("events A") << K::EventsA << "events_A"
                              << "Eventi VANO A"
                              << "eventi_A"
                              << "eventi_A"
                              << "VANO" << false << false;
    QTest::newRow("events B") << K::EventsB << "events_B"
                              << "Eventi VANO B"
                              << "eventi_B"
                              << "eventi_B"
                              << "VANO" << true << false;
    QTest::newRow("events monitor") << K::EventsMonitor << "events_monitor"
                                    << "Eventi MONITOR"
                                    << "eventi_monitor"
                                    << "eventi_monitor"
                                    << "MONITOR" << false << false;
    QTest::newRow("high A") << K::HighA << "high_A"
                            << "Sopra il limite VANO A"
                            << "s1"
                            << ""
                            << "" << false << true;
    QTest::newRow("low A") << K::LowA << "low_A"
                           << "Sotto il limite VANO A"
                           << "s1"
                           << ""
                           << "" << false << true;
    QTest::newRow("high B") << K::HighB << "high_B"
                            << "Sopra il limite VANO B"
                            << "s1_B"
                            << ""
                            << "" << true << true;
    QTest::newRow("low B") << K::LowB << "low_B"
                           << "Sotto il limite VANO B"
                           << "s1_B"
                           << ""
                           << "" << true << true;
    QTest::newRow("warn high A") << K::WarnHighA << "warn_high_A"
                                 << "Sopra l'avviso VANO A"
                                 << "s1"
                                 << ""
                                 << "" << false << true;
    QTest::newRow("warn low A") << K::WarnLowA << "warn_low_A"
                                << "Sotto l'avviso VANO A"
                                << "s1"
                                << ""
                                << "" << false << true;
    QTest::newRow("warn high B") << K::WarnHighB << "warn_high_B"
                                 << "Sopra l'avviso VANO B"
                                 << "s1_B"
                                 << ""
                                 << "" << true << true;
    QTest::newRow("warn low B") << K::WarnLowB << "warn_low_B"
                                << "Sotto l'avviso VANO B"
                                << "s1_B"
                                << ""
                                << "" << true << true;
}

void TestEpisodeKinds::table()
{
    QFETCH(EpisodeKind, kind);
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(QString, field);
    QFETCH(QString, search);
    QFETCH(QString, family);
    QFETCH(bool, compartmentB);
    QFETCH(bool, temperature);
    QCOMPARE(kindName(kind), name);
    QCOMPARE(kindFromName(name), std::optional(kind));
    QVERIFY(!kindFromName(name.toUpper()));
    QCOMPARE(kindLabel(kind), label);
    QCOMPARE(kindField(kind), field);
    QCOMPARE(searchKind(kind), search);
    QCOMPARE(eventFamily(kind), family);
    QCOMPARE(isCompartmentB(kind), compartmentB);
    QCOMPARE(isTemperatureKind(kind), temperature);
    // Only the acceptance range's excursions are alarms; a warning never is.
    QCOMPARE(isAlarmKind(kind), temperature && !name.startsWith(u"warn_"));
    QCOMPARE(isWarningKind(kind), name.startsWith(u"warn_"));
    QCOMPARE(isLowKind(kind), name.startsWith(u"low_") || name.startsWith(u"warn_low_"));
    QCOMPARE(isEventKind(kind), !family.isEmpty());
    if (!search.isEmpty()) {
        // The arrows look at the same field, and decode in the same family.
        const devicelog::EpisodeKindInfo &arrows = devicelog::episodeKind(search);
        QCOMPARE(QString::fromLatin1(arrows.field), field);
        QCOMPARE(QString::fromLatin1(arrows.family), family);
        QCOMPARE(arrows.codeChange, isEventKind(kind));
    }
}

void TestEpisodeKinds::orderIsTheEnumsOrder()
{
    // The kind box of "Episodi" offers the kinds in this order, after "Tutti i tipi".
    QStringList names;
    for (int k = 0; k < kEpisodeKindCount; ++k) names << kindName(EpisodeKind(k));
    QCOMPARE(names,
             QStringList({"door_A", "door_B", "blackout", "events_A", "events_B", "events_monitor", "high_A", "low_A",
                          "high_B", "low_B", "warn_high_A", "warn_low_A", "warn_high_B", "warn_low_B"}));
}

void TestEpisodeKinds::episodeGridWords_data()
{
    QTest::addColumn<EpisodeKind>("kind");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("aperto");
    QTest::addColumn<QString>("allarme"); // empty: no alarm for this kind
    using K = EpisodeKind;
    QTest::newRow("door, closed") << K::DoorA << false << false << false << "Porta VANO A"
                                  << "no"
                                  << "";
    QTest::newRow("door, open at the end") << K::DoorA << true << false << false << "Porta VANO A"
                                           << "in corso"
                                           << "";
    QTest::newRow("excursion, alarm") << K::HighA << false << true << false << "Sopra il limite VANO A"
                                      << "no"
                                      << "sì";
    QTest::newRow("excursion, short") << K::LowB << false << false << false << "Sotto il limite VANO B"
                                      << "no"
                                      << "no";
    QTest::newRow("events") << K::EventsMonitor << false << false << false << "Eventi MONITOR"
                            << "no"
                            << "";
    QTest::newRow("in English") << K::HighA << true << true << true << "Above limit A"
                                << "running"
                                << "yes";
    QTest::newRow("a row the dictionary lacks") << K::Blackout << false << false << true << "Blackout"
                                                << "no"
                                                << "";
}

void TestEpisodeKinds::episodeGridWords()
{
    QFETCH(EpisodeKind, kind);
    QFETCH(bool, open);
    QFETCH(bool, alarm);
    QFETCH(bool, translated);
    QFETCH(QString, tipo);
    QFETCH(QString, aperto);
    QFETCH(QString, allarme);
    Evidence e;
    e.episodes = {episode(kind, 60, open, alarm)};
    if (isCompartmentB(kind)) e.b.emplace(); // compartment B has readings
    auto table = makeEpisodeTable();
    const Translate translate = translated ? Translate(english) : Translate();
    const std::vector<int> rows = fillEpisodeTable(*table, e, allKinds(), {}, translate);
    QCOMPARE(rows, std::vector<int>{0});
    const auto cell = [&](const char *f) { return table->textAt(0, table->fieldByName(QString::fromLatin1(f))); };
    QCOMPARE(cell("Tipo"), tipo);
    QCOMPARE(cell("Aperto"), aperto);
    QCOMPARE(cell("Allarme"), allarme);
    // Another delay turns the flag over in the same words.
    if (isTemperatureKind(kind)) {
        applyAlarmDelay(e, alarm ? 3600 : 0);
        refreshAlarms(*table, e, rows, translate);
        QCOMPARE(cell("Allarme"), QString::fromUtf8(alarm ? "no" : translated ? "yes" : "sì"));
    }
}

void TestEpisodeKinds::wordsLookedUpOnceAndOnlyWhenShown()
{
    // Each look-up may add a row to the dictionary: an empty grid asks nothing,
    // a long one each word once.
    QStringList asked;
    const Translate counting = [&](const QString &t) {
        asked << t;
        return t;
    };
    auto table = makeEpisodeTable();
    Evidence e;
    fillEpisodeTable(*table, e, allKinds(), {}, counting);
    QCOMPARE(asked, QStringList());
    for (int i = 0; i < 50; ++i) e.episodes.push_back(episode(EpisodeKind::DoorA, 30));
    e.episodes.push_back(episode(EpisodeKind::HighA, 30, true, true));
    fillEpisodeTable(*table, e, allKinds(), {}, counting);
    QCOMPARE(asked, QStringList({"Porta VANO A", "no", "Sopra il limite VANO A", "in corso", "sì"}));
}

void TestEpisodeKinds::counterToolTips_data()
{
    QTest::addColumn<EpisodeKind>("kind");
    QTest::addColumn<QList<qint64>>("durations"); // of that kind's episodes
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("tip");
    using K = EpisodeKind;
    QTest::newRow("four door openings") << K::DoorA << QList<qint64>{120, 240, 30, 240} << false
                                        << "4 aperture, 0:10:30";
    QTest::newRow("one door opening") << K::DoorB << QList<qint64>{120} << false << "1 apertura, 0:02:00";
    QTest::newRow("none") << K::DoorA << QList<qint64>{} << false << "0 aperture, 0:00:00";
    QTest::newRow("blackouts") << K::Blackout << QList<qint64>{2700, 60} << false << "2 blackout, 0:46:00";
    QTest::newRow("one blackout") << K::Blackout << QList<qint64>{2700} << false << "1 blackout, 0:45:00";
    QTest::newRow("events") << K::EventsA << QList<qint64>{30, 0, 30} << false << "3 eventi, 0:01:00";
    QTest::newRow("one event") << K::EventsMonitor << QList<qint64>{0} << false << "1 evento, 0:00:00";
    QTest::newRow("over a day") << K::EventsB << QList<qint64>{90000, 3} << false << "2 eventi, 25:00:03";
    QTest::newRow("in English") << K::DoorA << QList<qint64>{120, 510} << true << "2 openings, 0:10:30";
    QTest::newRow("in English, one") << K::DoorA << QList<qint64>{61} << true << "1 opening, 0:01:01";
    QTest::newRow("no counter for temperatures") << K::HighA << QList<qint64>{60} << false << "";
}

void TestEpisodeKinds::counterToolTips()
{
    QFETCH(EpisodeKind, kind);
    QFETCH(QList<qint64>, durations);
    QFETCH(bool, translated);
    QFETCH(QString, tip);
    Evidence e;
    // Episodes of other kinds between them count for nothing.
    for (qint64 s : durations) {
        e.episodes.push_back(episode(kind, s));
        e.episodes.push_back(episode(kind == EpisodeKind::LowA ? EpisodeKind::DoorA : EpisodeKind::LowA, 999));
    }
    const EpisodeTotal t = episodeTotal(e, kind);
    QCOMPARE(t.episodes, int(durations.size()));
    QCOMPARE(t.seconds, std::accumulate(durations.begin(), durations.end(), qint64(0)));
    QCOMPARE(counterToolTip(kind, t, translated ? Translate(english) : Translate()), tip);
}

QTEST_APPLESS_MAIN(TestEpisodeKinds)
#include "test_episode_kinds.moc"
