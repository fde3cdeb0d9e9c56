// Episode navigation over small logs: each rule forward and backward, from
// inside and outside episodes, at both ends, on an empty table.
#include "EpisodeSearch.h"
#include "Errors.h"
#include "MemTable.h"

#include <QtTest>

using namespace gl;
using namespace gl::devicelog;

namespace {

// The order here fixes the columns: entry f fills field f + 1, after the ID at 0. The loop bound 6
// in makeLog has to follow the length of this list.
const char *const kExamined[] = {"door", "door_B", "assenza_rete", "eventi_A", "eventi_B", "eventi_monitor"};

// A log whose examined field `kind` holds `values` (INT_MIN stands for
// null) and whose other examined fields hold a pattern that would stop any
// search reading the wrong field early. Ids are 100 + row.
std::unique_ptr<MemTable> makeLog(const QString &kind, const QList<int> &values)
{
    std::vector<FieldDef> defs{{QStringLiteral("ID"), FieldType::Integer}};
    for (const char *f : kExamined) defs.push_back({QString::fromLatin1(f).toUpper(), FieldType::Integer});
    auto t = std::make_unique<MemTable>(QStringLiteral("cdsLog"), defs);
    for (int i = 0; i < values.size(); ++i) {
        t->append();
        t->setInt(0, 100 + i);
        for (int f = 0; f < 6; ++f) {
            const bool mine = QLatin1String(kExamined[f]) == kind;
            // Alternating 8, 9, 8, 9 makes the wrong fields never quiet and different at each
            // step, which disturbs the episode rule as well as the code-change rule.
            if (!mine) t->setInt(f + 1, i % 2 ? 9 : 8);
            else if (values[i] == INT_MIN) t->setNull(f + 1);
            else t->setInt(f + 1, values[i]);
        }
        t->post();
    }
    return t;
}

} // namespace

// Each row of walk_data becomes one small log: makeLog builds it, the cursor goes to the start,
// searchEpisode moves it, and walk checks both where the cursor rests and what the result says.
// The other two tests cover an indexed table and kind names that episodeKind does not accept.
// Every test builds its own data.
class TestEpisodeSearch : public QObject {
    Q_OBJECT
private slots:
    void walk_data();
    void walk();
    void followsTheIndexOrder();
    void unknownKindIsRefused();
};

// Two rules are pinned down here. Episode kinds look for another run of positive values;
// code-change kinds look for a positive code unlike the one at the start. When nothing matches,
// the cursor rests on the last reading going forward or the first going backward, and the code is
// the value found there.
void TestEpisodeSearch::walk_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("stop"); // cursor position afterwards
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("code"); // examined value at the stop
    const int null = INT_MIN;
    using L = QList<int>;

    // Episode start.
    QTest::newRow("door ->, from an episode's first reading")
        << "door" << L{0, 1, 1, 0, 0, 1, 1, 0} << 1 << true << 5 << true << 1;
    QTest::newRow("door ->, from inside an episode")
        << "door" << L{0, 1, 1, 0, 0, 1, 1, 0} << 2 << true << 5 << true << 1;
    QTest::newRow("door ->, repeated from the found reading")
        << "door" << L{0, 1, 0, 1, 1, 0, 2} << 3 << true << 6 << true << 2;
    // Start row 1 is quiet and row 2 begins an episode right beside it. That episode, rows 2 and
    // 3, is passed over, and the search ends on row 5.
    QTest::newRow("door ->, the neighbouring episode of a quiet start is skipped")
        << "door" << L{0, 0, 1, 1, 0, 1} << 1 << true << 5 << true << 1;
    QTest::newRow("door ->, neighbour skipped and no other: last reading")
        << "door" << L{0, 1, 1} << 0 << true << 2 << false << 1;
    QTest::newRow("door ->, no further episode: last reading")
        << "door" << L{0, 1, 1, 0} << 1 << true << 3 << false << 0;
    QTest::newRow("door ->, on the last reading") << "door" << L{0, 0, 3} << 2 << true << 2 << false << 3;
    QTest::newRow("door <-, stops on the previous episode's last reading")
        << "door" << L{0, 1, 1, 0, 0, 1, 1} << 5 << false << 2 << true << 1;
    QTest::newRow("door <-, from outside an episode") << "door" << L{1, 2, 0, 0} << 3 << false << 1 << true << 2;
    QTest::newRow("door <-, found on the first reading") << "door" << L{4, 0, 1} << 2 << false << 0 << true << 4;
    QTest::newRow("door <-, none: first reading") << "door" << L{0, 1, 1} << 2 << false << 0 << false << 0;
    QTest::newRow("door <-, on the first reading") << "door" << L{5, 0} << 0 << false << 0 << false << 5;
    QTest::newRow("door_B ->") << "door_B" << L{1, 0, 1} << 0 << true << 2 << true << 1;
    QTest::newRow("assenza_rete ->, negative and null values are quiet")
        << "assenza_rete" << L{1, -1, 2, null, 3} << 0 << true << 2 << true << 2;
    QTest::newRow("assenza_rete <-, null is quiet") << "assenza_rete" << L{7, null, 1} << 2 << false << 0 << true << 7;
    QTest::newRow("door, empty table") << "door" << L{} << -1 << true << -1 << false << 0;
    QTest::newRow("door <-, empty table") << "door" << L{} << -1 << false << -1 << false << 0;

    // Code change.
    QTest::newRow("eventi_A ->, 5 5 0 0 5 7") << "eventi_A" << L{5, 5, 0, 0, 5, 7} << 0 << true << 5 << true << 7;
    QTest::newRow("eventi_A <-, nearest differing code") << "eventi_A" << L{7, 0, 5, 5} << 3 << false << 0 << true << 7;
    QTest::newRow("eventi_A ->, from a quiet reading") << "eventi_A" << L{0, 0, 4} << 0 << true << 2 << true << 4;
    // Unlike the episode rule, a code in the very next row is taken: from 0 at row 0 the search
    // stops on 6 at row 1.
    QTest::newRow("eventi_A ->, from a quiet reading its neighbour counts")
        << "eventi_A" << L{0, 6, 4} << 0 << true << 1 << true << 6;
    // The -3 differs from 5 but counts as quiet, and the last 5 is the starting code again, so the
    // walk runs to row 2 and reports nothing found.
    QTest::newRow("eventi_A ->, a negative code is never found")
        << "eventi_A" << L{5, -3, 5} << 0 << true << 2 << false << 5;
    QTest::newRow("eventi_A ->, on the last reading keeps its code")
        << "eventi_A" << L{3, 4} << 1 << true << 1 << false << 4;
    QTest::newRow("eventi_B <-, on the first reading") << "eventi_B" << L{4, 0} << 0 << false << 0 << false << 4;
    QTest::newRow("eventi_B ->, none: last reading, quiet") << "eventi_B" << L{2, 2, 0} << 0 << true << 2 << false << 0;
    QTest::newRow("eventi_monitor ->") << "eventi_monitor" << L{1, 1, null, 8} << 0 << true << 3 << true << 8;
    QTest::newRow("eventi_monitor, empty table") << "eventi_monitor" << L{} << -1 << true << -1 << false << 0;
}

void TestEpisodeSearch::walk()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, values);
    QFETCH(int, start);
    QFETCH(bool, forward);
    QFETCH(int, stop);
    QFETCH(bool, found);
    QFETCH(int, code);
    auto t = makeLog(kind, values);
    if (start >= 0) t->moveTo(start);
    const EpisodeSearchResult r = searchEpisode(*t, episodeKind(kind), forward);
    QCOMPARE(t->recNo(), stop);
    QCOMPARE(r.found, found);
    // Without an index, position equals storage row, so a find at row 5 has to give id 105. A
    // failed search gives id 0 even when the cursor has moved.
    QCOMPARE(r.id, found ? 100 + stop : 0);
    QCOMPARE(r.code, code);
}

void TestEpisodeSearch::followsTheIndexOrder()
{
    // The active index orders the rows differently from their storage, and
    // the walk follows the index.
    auto t = makeLog(QStringLiteral("door"), {1, 0, 0, 1});      // ids 100..103
    t->setIndex({QStringLiteral("door"), QStringLiteral("ID")}); // 0, 0, 1, 1 -> ids 101, 102, 100, 103
    t->first();
    // Storage order would lead from id 101 past 102 to 103. By the index, the next non-zero door
    // is id 100 at position 2.
    const auto r = searchEpisode(*t, episodeKind(QStringLiteral("door")), true);
    QVERIFY(r.found);
    QCOMPARE(r.id, 100);
    QCOMPARE(t->recNo(), 2);
}

void TestEpisodeSearch::unknownKindIsRefused()
{
    // Kind names are case-sensitive: Door is refused although door is known. A null string is
    // refused too.
    QVERIFY_THROWS_EXCEPTION(UserError, episodeKind(QStringLiteral("Door")));
    QVERIFY_THROWS_EXCEPTION(UserError, episodeKind(QString()));
}

QTEST_APPLESS_MAIN(TestEpisodeSearch)
#include "test_episode_search.moc"
