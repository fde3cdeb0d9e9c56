// What happened around an excursion: which door, blackout and event
// episodes, data gaps and configuration changes its window takes (an item
// that touches either end of [start - window, end] is in, one a second
// beyond is out), in time order, for every excursion of a log; the changes
// themselves (nulls skipped, compartment B's on its own readings); and the
// line the page shows for each.
#include "DateTime.h"
#include "ExcursionContext.h"
#include "LogFromText.h"

#include <QtTest>

using namespace gl;
using namespace gl::evidence;

namespace {

// "door_A 0-120", "events_A 480-600 [5]", "gap 120-600", "change 240 high_temp_lim 8>6":
// offsets in seconds after kBase.
QString describe(const ContextItem &item, const Evidence &e, const std::vector<ConfigChange> &changes)
{
    const QString kind = contextKindName(item, e);
    if (item.source == ContextItem::Source::Change) {
        const ConfigChange &c = changes[size_t(item.index)];
        return QStringLiteral("%1 %2 %3 %4>%5").arg(kind).arg(offsetOf(c.at)).arg(c.field).arg(c.from).arg(c.to);
    }
    QString s = QStringLiteral("%1 %2-%3").arg(kind).arg(offsetOf(item.start)).arg(offsetOf(item.end));
    if (item.source == ContextItem::Source::Episode) {
        const Episode &ep = e.episodes[size_t(item.index)];
        QStringList codes;
        for (const int32_t c : ep.codes) codes << QString::number(c);
        if (!codes.isEmpty()) s += QStringLiteral(" [%1]").arg(codes.join(u','));
    }
    return s;
}

} // namespace

class TestExcursionContext : public QObject {
    Q_OBJECT
private slots:
    void window_data();
    void window();
    void changes_data();
    void changes();
    void changesOverManyReadings();
    void lineOfThePage();
};

void TestExcursionContext::window_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<int>("windowS");
    // Per excursion, in list order: its context, items joined by "; ", excursions by " | ".
    QTest::addColumn<QString>("context");

    QTest::newRow("a door ending where the window opens")
        << "0 door=1; 120; 240; 360; 480; 600; 720 s1=9; 840" << 600 << "door_A 0-120";
    QTest::newRow("a door ending a second before it opens")
        << "0 door=1; 120; 240; 360; 480; 600; 720 s1=9; 840" << 599 << "";
    QTest::newRow("a door opening at the excursion's end") << "0; 120 s1=9; 240 door=1; 360" << 600 << "door_A 240-360";
    QTest::newRow("a door opening after the end") << "0; 120 s1=9; 240; 360 door=1; 480" << 600 << "";
    QTest::newRow("a blackout across the window's start, an event inside")
        << "0 assenza_rete=1; 120 assenza_rete=1; 240 assenza_rete=1; 360; 480 eventi_A=5; 600; 720 s1=9; 840" << 400
        << "blackout 0-360; events_A 480-600 [5]";
    QTest::newRow("a door open through the whole excursion")
        << "0; 120 door=1; 240 door=1 s1=9; 360 door=1; 480" << 60 << "door_A 120-480";
    QTest::newRow("a gap inside the window") << "0; 120; 600; 720 s1=9; 840" << 600 << "gap 120-600";
    QTest::newRow("a gap inside the excursion") << "0; 120 s1=9; 600 s1=9; 720" << 0 << "gap 120-600";
    QTest::newRow("a gap ending before the window") << "0; 500; 620; 740; 860; 980; 1100 s1=9; 1220" << 599 << "";
    QTest::newRow("a change of the limit it exceeds")
        << "0; 120; 240 high_temp_lim=6; 360 s1=7 high_temp_lim=6; 480 high_temp_lim=6" << 600
        << "change 240 high_temp_lim 8>6";
    QTest::newRow("a change after the end")
        << "0 setpoint=2; 120 s1=9 setpoint=2; 240 setpoint=2; 360 setpoint=3" << 600 << "";
    QTest::newRow("in time order, whatever the source")
        << "0; 120 eventi_monitor=2; 240 door=1 high_temp_lim=7; 360 high_temp_lim=7; 480 s1=9 high_temp_lim=7; 600 "
           "high_temp_lim=7"
        << 600 << "events_monitor 120-240 [2]; door_A 240-360; change 240 high_temp_lim 8>7";
    QTest::newRow("two excursions share a door, the later one alone sees the gap")
        << "0 door=1; 120; 240 s1=9; 360; 480 s1=-1; 600; 1000" << 600 << "door_A 0-120 | door_A 0-120; gap 600-1000";
    QTest::newRow("compartment B's excursion sees compartment A's door and its own")
        << "0 B; 120 B door=1; 240 B door_B=1; 360 B s1_B=-10; 480 B" << 600 << "door_A 120-240; door_B 240-360";
    QTest::newRow("nothing around it") << "0; 120; 240 s1=9; 360" << 3600 << "";
    QTest::newRow("no excursion, no context") << "0 door=1; 120" << 3600 << "none";
}

void TestExcursionContext::window()
{
    QFETCH(QString, log);
    QFETCH(int, windowS);
    QFETCH(QString, context);
    const auto t = logFrom(log);
    const Evidence e = computeEvidence(*t);
    const std::vector<ConfigChange> &changes = e.changes;
    const ExcursionContext c = excursionContext(e, changes, windowS);
    QStringList excursions;
    for (size_t i = 0; i < e.episodes.size(); ++i) {
        if (!hasContext(e.episodes[i].kind)) {
            QVERIFY(c.of(i).empty());
            continue;
        }
        QStringList items;
        for (const int k : c.of(i)) items << describe(c.items[size_t(k)], e, changes);
        excursions << items.join(QStringLiteral("; "));
    }
    QCOMPARE(excursions.isEmpty() ? QStringLiteral("none") : excursions.join(QStringLiteral(" | ")), context);
}

void TestExcursionContext::changes_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("changes");
    QTest::newRow("the first value sets none") << "0 setpoint=2; 120 setpoint=2"
                                               << "";
    QTest::newRow("a null between two values is skipped")
        << "0 setpoint=2; 120 setpoint=null; 240 setpoint=3; 360 setpoint=null; 480 setpoint=3"
        << "240 setpoint 2>3";
    QTest::newRow("a value back and forth") << "0 low_temp_lim=0; 120 low_temp_lim=1; 240 low_temp_lim=0"
                                            << "120 low_temp_lim 0>1; 240 low_temp_lim 1>0";
    QTest::newRow("compartment B's fields on its own readings")
        << "0 B setpoint_B=-20; 120 setpoint_B=-10; 240 B setpoint_B=-18"
        << "240 setpoint_B -20>-18";
    QTest::newRow("one reading, several fields in their order") << "0; 120 high_temp_lim=6 low_temp_lim=1"
                                                                << "120 high_temp_lim 8>6; 120 low_temp_lim 0>1";
}

void TestExcursionContext::changes()
{
    QFETCH(QString, log);
    QFETCH(QString, changes);
    const auto t = logFrom(log);
    QStringList found;
    const Evidence e = computeEvidence(*t);
    for (const ConfigChange &c : e.changes)
        found << QStringLiteral("%1 %2 %3>%4").arg(offsetOf(c.at)).arg(c.field).arg(c.from).arg(c.to);
    QCOMPARE(found.join(QStringLiteral("; ")), changes);
}

void TestExcursionContext::changesOverManyReadings()
{
    // Readings a minute apart over several of the blocks the scan reads at a
    // time: quiet stretches, a change deep inside one, a value that is no
    // whole tenth, and compartment B's set point, which readings without
    // compartment B hold differently.
    QStringList readings;
    for (int i = 0; i < 20000; ++i) {
        QString r = QStringLiteral("%1 setpoint=%2 high_temp_lim=%3")
                        .arg(i * 60)
                        .arg(i < 9000 ? 2 : 3)
                        .arg(i < 15000   ? QStringLiteral("8")
                             : i < 15001 ? QStringLiteral("7.25")
                                         : QStringLiteral("7.5"));
        r += i % 2 ? QStringLiteral(" B setpoint_B=%1").arg(i < 12001 ? -20 : -18) : QStringLiteral(" setpoint_B=0");
        readings << r;
    }
    const auto t = logFrom(readings.join(u';'));
    QStringList found;
    const Evidence e = computeEvidence(*t);
    for (const ConfigChange &c : e.changes)
        found << QStringLiteral("%1 %2 %3>%4").arg(offsetOf(c.at) / 60).arg(c.field).arg(c.from).arg(c.to);
    QCOMPARE(found.join(QStringLiteral("; ")),
             QStringLiteral("9000 setpoint 2>3; 12001 setpoint_B -20>-18; 15000 high_temp_lim 8>7.25; "
                            "15001 high_temp_lim 7.25>7.5"));
}

void TestExcursionContext::lineOfThePage()
{
    // A blackout from 02:10 for 45 minutes, a door opening of compartment A
    // at 02:30 for 3, an event and a change; the excursion starts at 02:40.
    const auto t =
        logFrom(QStringLiteral("7200; 7500; 7800 assenza_rete=1; 8100 assenza_rete=1; 8400 assenza_rete=1 door=1; "
                               "8580 assenza_rete=1; 8700 assenza_rete=1; 9000 assenza_rete=1 eventi_A=6; "
                               "9300 assenza_rete=1 eventi_A=6; 9600 s1=9 high_temp_lim=7.5; 9900 high_temp_lim=7.5"));
    const Evidence e = computeEvidence(*t);
    const std::vector<ConfigChange> &changes = e.changes;
    const ExcursionContext c = excursionContext(e, changes);
    size_t high = 0;
    while (e.episodes[high].kind != EpisodeKind::HighA) ++high;
    ContextFormat f;
    f.day = e.episodes[high].start;
    QCOMPARE(contextSummary(c.of(high), c, e, changes, f),
             QStringLiteral("Blackout 02:10 (0:30:00); Porta VANO A 02:20 (0:03:00); Eventi VANO A 02:30 (0:10:00) "
                            "codici 6; Limite alto VANO A 02:40 (8.0 \u2192 7.5)"));
    // Through the dictionary, with seconds; an item of another day keeps its date.
    f.translate = [](const QString &it) { return it == u"Blackout" ? QStringLiteral("Power cut") : it; };
    f.seconds = true;
    f.day = e.episodes[high].start + 1;
    QCOMPARE(contextText(c.items[size_t(c.of(high)[0])], e, changes, f),
             QStringLiteral("Power cut 06/11/2025 02:10:00 (0:30:00)"));
}

QTEST_APPLESS_MAIN(TestExcursionContext)
#include "test_excursion_context.moc"
