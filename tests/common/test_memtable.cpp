// The in-memory table's contract: ordering under the index, find-nearest,
// locate, the end tests, counted suspension and names. How values are kept
// and converted is the column store's (test_column_store).
#include "Errors.h"
#include "MemTable.h"
#include "MemTableModel.h"
#include "ViewsSuspended.h"

#include <QSignalSpy>
#include <QtTest>

using namespace gl;

namespace {

// A small table shaped like the log: a date-time and an hour as the index,
// a tag to tell the rows apart, and one field of every other type.
std::unique_ptr<MemTable> makeTable()
{
    // Tests address these fields by position (0 Data, 1 Ora, 2 tag, 3 door_B, 4 s1, 7 code), so a
    // new field belongs at the end. One put in the middle would shift the numbers used throughout
    // the tests.
    auto t = std::make_unique<MemTable>(QStringLiteral("t"), std::vector<FieldDef>{
                                                                 {QStringLiteral("Data"), FieldType::DateTime},
                                                                 {QStringLiteral("Ora"), FieldType::Integer},
                                                                 {QStringLiteral("tag"), FieldType::Text, 10},
                                                                 {QStringLiteral("door_B"), FieldType::Integer},
                                                                 {QStringLiteral("s1"), FieldType::Float},
                                                                 {QStringLiteral("Giorno"), FieldType::Date},
                                                                 {QStringLiteral("Costo"), FieldType::Currency},
                                                                 {QStringLiteral("code"), FieldType::Text, 3},
                                                             });
    // The index is set while the table is still empty, so each row added later has to find its
    // place under it as it is posted.
    t->setIndex({QStringLiteral("Data"), QStringLiteral("Ora")}, QStringLiteral("ix"));
    return t;
}

// Rows written as "day:hour:tag"; an empty hour leaves Ora null.
void addRows(MemTable &t, const QStringList &rows)
{
    // Each entry needs both colons: "1::a" splits into "1", "" and "a", while an entry with fewer
    // parts would make p[2] read past the list. The last row posted is the current one when the
    // loop ends.
    for (const QString &r : rows) {
        const QStringList p = r.split(QLatin1Char(':'));
        t.append();
        t.setFloat(0, p[0].toDouble());
        if (!p[1].isEmpty()) t.setInt(1, p[1].toInt());
        t.setText(2, p[2]);
        t.post();
    }
}

// Walks the whole table through its cursor and leaves it past the end. A test that cares about the
// current row must check it before calling this.
QStringList tagsInOrder(MemTable &t)
{
    QStringList out;
    for (t.first(); !t.eof(); t.next()) out << t.asText(2);
    return out;
}

} // namespace

class TestMemTable : public QObject {
    Q_OBJECT
private slots:
    void rowsTakenBack_data();
    void rowsTakenBack();
    void ordering_data();
    void ordering();
    void postedRowStaysCurrent();
    void editedKeyTakesItsNewPlace();
    void cancelledAppendLeavesNoRow();
    void findNearest_data();
    void findNearest();
    void locate_data();
    void locate();
    void endTests_data();
    void endTests();
    void suspendResumeIsCounted();
    void resumeRefreshesModelOnceAndReportsCurrentRow();
    void guardResumesInOrderAndDropsAHalfRowOnError();
    void fieldNamesIgnoreCase_data();
    void fieldNamesIgnoreCase();
    void valuesSurviveChunksAndWidening();
    void emptyKeepsTheTableUsable();
    void rowsTakenFromAnotherTable();
};

void TestMemTable::ordering_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("in key order") << QStringList{"1:0:a", "1:1:b", "2:0:c"} << QStringList{"a", "b", "c"};
    QTest::newRow("reversed") << QStringList{"3:0:c", "2:0:b", "1:0:a"} << QStringList{"a", "b", "c"};
    QTest::newRow("second key decides") << QStringList{"1:9:c", "1:2:a", "1:5:b"} << QStringList{"a", "b", "c"};
    // Three pairs, each in order within itself but arriving last pair first. Every new pair has to
    // go in front of all the rows already there: 5 6, then 3 4 5 6, then 1 2 3 4 5 6.
    QTest::newRow("files newest first") << QStringList{"5:0:e", "6:0:f", "3:0:c", "4:0:d", "1:0:a", "2:0:b"}
                                        << QStringList{"a", "b", "c", "d", "e", "f"};
    // Stability has to hold when other keys arrive in between: x2 and x3 go behind x1, and b, the
    // last to arrive, still goes between a and x1.
    QTest::newRow("equal keys keep arrival order")
        << QStringList{"2:0:x1", "1:0:a", "2:0:x2", "2:0:x3", "1:0:b"} << QStringList{"a", "b", "x1", "x2", "x3"};
    QTest::newRow("equal keys in order") << QStringList{"1:0:p", "1:0:q", "1:0:r"} << QStringList{"p", "q", "r"};
    // A null hour sorts before hour 0 of the same day, so null and zero are different keys: null,
    // 0, 4 gives a, c, b.
    QTest::newRow("null key first") << QStringList{"1:4:b", "1::a", "1:0:c"} << QStringList{"a", "c", "b"};
}

void TestMemTable::ordering()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, expected);
    auto t = makeTable();
    addRows(*t, rows);
    QCOMPARE(t->recordCount(), int(rows.size()));
    QCOMPARE(tagsInOrder(*t), expected);
    // Walking backwards gives the same order reversed.
    QStringList back;
    // Stepping back onto the first row does not set bof; only a further prior() does. That is why
    // the loop still reads row 0 before it stops.
    for (t->last(); !t->bof(); t->prior()) back.prepend(t->asText(2));
    QCOMPARE(back, expected);
}

void TestMemTable::postedRowStaysCurrent()
{
    auto t = makeTable();
    // In index order these are a, e, z with keys 1, 5 and 9. The row with key 3 posted below
    // therefore lands at position 1, counted from zero, and next() must continue to e rather than
    // to the row that was current before.
    addRows(*t, {"5:0:e", "1:0:a", "9:0:z"});
    t->append();
    t->setFloat(0, 3);
    t->setText(2, QStringLiteral("c"));
    t->post();
    QCOMPARE(t->asText(2), QStringLiteral("c"));
    QCOMPARE(t->recNo(), 1);
    t->next();
    QCOMPARE(t->asText(2), QStringLiteral("e"));
}

void TestMemTable::editedKeyTakesItsNewPlace()
{
    auto t = makeTable();
    addRows(*t, {"1:0:a", "2:0:b", "3:0:c"});
    QVERIFY(t->locate(2, QStringLiteral("a")));
    t->edit();
    // Key 1 becomes 4, which passes keys 2 and 3, so the row moves from position 0 to position 2
    // and the cursor goes with it.
    t->setFloat(0, 4);
    t->post();
    QCOMPARE(t->asText(2), QStringLiteral("a"));
    QCOMPARE(t->recNo(), 2);
    QCOMPARE(tagsInOrder(*t), (QStringList{"b", "c", "a"}));

    // Cancelling an edit puts every value back.
    t->first();
    // The row edited here is b with key 2. If the new key 9 survived the cancel, b would sort
    // last, and if the null did, its tag would read empty, so the one comparison below covers both
    // values.
    t->edit();
    t->setFloat(0, 9);
    t->setNull(2);
    t->cancel();
    QCOMPARE(tagsInOrder(*t), (QStringList{"b", "c", "a"}));
}

void TestMemTable::cancelledAppendLeavesNoRow()
{
    auto t = makeTable();
    addRows(*t, {"2:0:b", "1:0:a"});
    t->append();
    // Key 0 would sort in front of both rows, so a row that survived the cancel would show at the
    // head of the order as well as in the count.
    t->setFloat(0, 0);
    t->setText(2, QStringLiteral("gone"));
    t->cancel();
    QCOMPARE(t->recordCount(), 2);
    QCOMPARE(t->state(), MemTable::State::Browse);
    // The cursor does not return to a, which was current before the append; it is on b, the last
    // row in index order.
    QCOMPARE(t->asText(2), QStringLiteral("b"));
    addRows(*t, {"3:0:c"}); // the storage row is reused cleanly
    QCOMPARE(tagsInOrder(*t), (QStringList{"a", "b", "c"}));
    // The last row is c, added after the cancel. addRows never sets door_B, so that field must
    // read null in it.
    t->last();
    QVERIFY(t->isNull(3));
}

void TestMemTable::findNearest_data()
{
    // The keys are matched to the index fields from the left, and the list may be shorter than the
    // index. The search stops at the first row that is not before the key, so found means that
    // such a row exists, not that it is equal.
    QTest::addColumn<QVariantList>("keys");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("tag"); // current row after the search
    QTest::addColumn<bool>("eof");
    // Rows: 1:0:a 1:5:b 2:3:c 3:0:d 3:7:e
    QTest::newRow("exact full key") << QVariantList{1.0, 5} << true << "b" << false;
    // Hour 2 of day 1 has no row, and the next one in order is 1:5:b.
    QTest::newRow("full key between rows") << QVariantList{1.0, 2} << true << "b" << false;
    // With only a day given the hour takes no part, so 2:3:c counts as equal to the key although
    // its hour is 3.
    QTest::newRow("one key of two, present") << QVariantList{2.0} << true << "c" << false;
    QTest::newRow("one key of two, equal to several") << QVariantList{3.0} << true << "d" << false;
    QTest::newRow("one key of two, between days") << QVariantList{2.5} << true << "d" << false;
    QTest::newRow("before every row") << QVariantList{0.5} << true << "a" << false;
    // No row of day 1 has an hour of 6 or later, so the search runs on into the next day and stops
    // at 2:3:c, even though hour 3 is less than 6.
    QTest::newRow("second key past its day") << QVariantList{1.0, 6} << true << "c" << false;
    // With nothing to compare, no row is before the key, and the first row is the answer.
    QTest::newRow("no key values") << QVariantList{} << true << "a" << false;
    QTest::newRow("text number as key") << QVariantList{QStringLiteral("2")} << true << "c" << false;
    // Every row before the key: past the end, so a walk from here runs no turn.
    QTest::newRow("after every row") << QVariantList{4.0} << false << "e" << true;
    QTest::newRow("after the last second key") << QVariantList{3.0, 8} << false << "e" << true;
}

void TestMemTable::findNearest()
{
    QFETCH(QVariantList, keys);
    QFETCH(bool, found);
    QFETCH(QString, tag);
    QFETCH(bool, eof);
    auto t = makeTable();
    addRows(*t, {"3:7:e", "1:5:b", "3:0:d", "1:0:a", "2:3:c"});
    // Starts from a known place with eof false, so an eof seen after the search was set by the
    // search itself.
    t->first();
    QCOMPARE(t->findNearest(keys), found);
    QCOMPARE(t->eof(), eof);
    QCOMPARE(t->asText(2), tag);
    // Runs the loop a caller would write after a search. It must take at least one turn after a
    // hit and none after a miss, although the last row is still readable then.
    int turns = 0;
    for (; !t->eof(); t->next()) ++turns;
    QCOMPARE(turns == 0, eof);
}

void TestMemTable::locate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("tag"); // empty: not found, cursor unchanged
    QTest::newRow("text") << "tag" << QVariant(QStringLiteral("c")) << "c";
    QTest::newRow("text is exact") << "tag" << QVariant(QStringLiteral("C")) << "";
    QTest::newRow("integer") << "door_B" << QVariant(2) << "b";
    QTest::newRow("integer as text") << "door_B" << QVariant(QStringLiteral("2")) << "b";
    // Row c holds door_B 0. Text that turned silently into 0 on conversion would find it, so text
    // that is no number must match nothing.
    QTest::newRow("non-number finds no zero") << "door_B" << QVariant(QStringLiteral("abc")) << "";
    // Both d and a hold 1. d was appended first, but a has the smaller key and is the one
    // expected.
    QTest::newRow("first of equal values in index order") << "door_B" << QVariant(1) << "a";
    QTest::newRow("float") << "s1" << QVariant(-18.5) << "c";
    QTest::newRow("absent value") << "door_B" << QVariant(7) << "";
    // An invalid QVariant looks for a null field, and b is the one row whose s1 is left unset.
    QTest::newRow("null") << "s1" << QVariant() << "b";
    // The date-time is matched against the stored day number: day 0 is 30 December 1899, so noon
    // on 2 January 1900 is 3.5, the key of row c.
    QTest::newRow("date-time as QDateTime") << "Data" << QVariant(QDateTime(QDate(1900, 1, 2), QTime(12, 0))) << "c";
}

void TestMemTable::locate()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, tag);
    auto t = makeTable();
    // Appended out of order so the index decides which equal value comes first.
    const struct {
        double data;
        const char *tag;
        int door;
        std::optional<double> s1;
    } rows[] = {{4.0, "d", 1, 3.0}, {3.5, "c", 0, -18.5}, {1.0, "a", 1, 2.0}, {2.0, "b", 2, std::nullopt}};
    for (const auto &r : rows) {
        t->append();
        t->setFloat(0, r.data);
        t->setText(2, QString::fromLatin1(r.tag));
        t->setInt(3, r.door);
        if (r.s1) t->setFloat(4, *r.s1);
        t->post();
    }
    // Puts the cursor on d with eof true. Finding a row in front of it shows that the search
    // covers the whole table and not just what follows the cursor; it also has to clear eof, while
    // a miss must keep both.
    t->last();
    QCOMPARE(t->locate(t->fieldByName(field), value), !tag.isEmpty());
    QCOMPARE(t->asText(2), tag.isEmpty() ? QStringLiteral("d") : tag);
    QCOMPARE(t->eof(), tag.isEmpty()); // a miss leaves the cursor and its end test as they were
}

void TestMemTable::endTests_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("moves"); // F first, L last, N next, P prior
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");
    QTest::addColumn<int>("recNo");
    // An empty table is at both ends at once whatever the move, and its position is -1.
    QTest::newRow("empty: first") << 0 << "F" << true << true << -1;
    QTest::newRow("empty: next") << 0 << "N" << true << true << -1;
    QTest::newRow("empty: prior") << 0 << "P" << true << true << -1;
    QTest::newRow("first") << 3 << "F" << true << false << 0;
    QTest::newRow("last") << 3 << "L" << false << true << 2;
    QTest::newRow("first then next") << 3 << "FN" << false << false << 1;
    // Two steps reach row 2 with eof still false; the third finds no further row, stays on row 2
    // and sets eof. last() differs in that it sets eof as soon as it arrives.
    QTest::newRow("next into the end") << 3 << "FNNN" << false << true << 2;
    QTest::newRow("next past the end stays") << 3 << "FNNNNN" << false << true << 2;
    QTest::newRow("prior into the start") << 3 << "LPPP" << true << false << 0;
    QTest::newRow("last then prior") << 3 << "LP" << false << false << 1;
    QTest::newRow("one row: first") << 1 << "F" << true << false << 0;
    // The failed step changes no position, yet it swaps the end tests: bof goes false and eof true
    // on the same row.
    QTest::newRow("one row: first, next") << 1 << "FN" << false << true << 0;
    QTest::newRow("one row: last, prior") << 1 << "LP" << true << false << 0;
    // The end is not a place of its own behind the last row. With the cursor held on row 2, one
    // prior() goes to row 1, not back to row 2.
    QTest::newRow("back from the end") << 3 << "FNNNP" << false << false << 1;
}

void TestMemTable::endTests()
{
    QFETCH(int, rows);
    QFETCH(QString, moves);
    QFETCH(bool, bof);
    QFETCH(bool, eof);
    QFETCH(int, recNo);
    auto t = makeTable();
    // Rows are added from the highest key down, so the index turns them round and position k holds
    // the tag r(k+1). The tag check at the end relies on this: position 2 must read r3.
    for (int i = rows; i > 0; --i) addRows(*t, {QStringLiteral("%1:0:r%1").arg(i)});
    for (QChar m : moves) {
        switch (m.toLatin1()) {
        case 'F':
            t->first();
            break;
        case 'L':
            t->last();
            break;
        case 'N':
            t->next();
            break;
        case 'P':
            t->prior();
            break;
        }
    }
    QCOMPARE(t->bof(), bof);
    QCOMPARE(t->eof(), eof);
    QCOMPARE(t->recNo(), recNo);
    if (recNo >= 0) QCOMPARE(t->asText(2), QStringLiteral("r%1").arg(recNo + 1));
}

void TestMemTable::suspendResumeIsCounted()
{
    auto t = makeTable();
    QSignalSpy reset(t.get(), &MemTable::dataReset);
    QSignalSpy moved(t.get(), &MemTable::cursorMoved);
    // Two suspensions need two resumes. The rows and moves made in between send nothing, and the
    // first enableControls() only lowers the count.
    t->disableControls();
    t->disableControls();
    addRows(*t, {"2:0:b", "1:0:a"});
    t->first();
    t->enableControls();
    QVERIFY(t->controlsDisabled());
    QCOMPARE(reset.count(), 0);
    QCOMPARE(moved.count(), 0);
    // The outermost resume stands in for everything missed: one reset, then a single cursor report
    // carrying the position at that moment, which is 0 after first().
    t->enableControls();
    QVERIFY(!t->controlsDisabled());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).toInt(), 0);
    t->enableControls(); // one resume too many changes nothing
    QCOMPARE(reset.count(), 1);
    // Shows that the surplus resume neither sent a cursor report nor upset the count: this move
    // brings the second report, with position 1.
    t->next();
    QCOMPARE(moved.count(), 2);
    QCOMPARE(moved.at(1).at(0).toInt(), 1);
}

void TestMemTable::resumeRefreshesModelOnceAndReportsCurrentRow()
{
    auto t = makeTable();
    MemTableModel model(t.get());
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy current(&model, &MemTableModel::currentRowChanged);
    t->disableControls();
    addRows(*t, {"3:0:c", "1:0:a", "2:0:b"});
    QVERIFY(t->locate(2, QStringLiteral("b")));
    // While suspended the model shows no rows and gives no data, though the table already holds
    // three. A view that repaints during a build therefore can't read a half-built table.
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.data(model.index(0, 2)).isValid());
    t->enableControls();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(current.count(), 1);
    // The locate() made during the suspension is not lost: b sits at position 1 in index order,
    // and that row is reported once on resuming.
    QCOMPARE(current.at(0).at(0).toInt(), 1);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("a"));
    QCOMPARE(model.data(model.index(2, 2)).toString(), QStringLiteral("c"));

    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
    // A model column has the same number as its table field, so relabelling field 2 changes the
    // header of column 2 with one signal.
    t->setDisplayLabel(2, QStringLiteral("Etichetta"));
    QCOMPARE(header.count(), 1);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Etichetta"));
}

void TestMemTable::guardResumesInOrderAndDropsAHalfRowOnError()
{
    auto a = makeTable();
    auto b = makeTable();
    QStringList resumed;
    connect(a.get(), &MemTable::dataReset, this, [&] { resumed << QStringLiteral("a"); });
    connect(b.get(), &MemTable::dataReset, this, [&] { resumed << QStringLiteral("b"); });
    {
        // One guard can hold several tables and resumes them in the order listed, here a before b.
        ViewsSuspended both{a.get(), b.get()};
        addRows(*a, {"1:0:x"});
        addRows(*b, {"1:0:y"});
        QVERIFY(a->controlsDisabled() && b->controlsDisabled());
        both.resume(); // early; the end of the scope resumes nothing more
        QCOMPARE(resumed, (QStringList{"a", "b"}));
        QVERIFY(!a->controlsDisabled() && !b->controlsDisabled());
    }
    QCOMPARE(resumed.size(), 2);

    // Left by an error in the middle of a row: the row is dropped, the views resume.
    try {
        ViewsSuspended one(*a);
        // The exception leaves the table in the middle of an insert. The guard has to give up that
        // row as well as resume the views, so the table is back in Browse and x is its only row.
        a->append();
        a->setText(2, QStringLiteral("half"));
        throw UserError(QStringLiteral("cut short"));
    } catch (const UserError &) {}
    QVERIFY(!a->controlsDisabled());
    QCOMPARE(a->state(), MemTable::State::Browse);
    QCOMPARE(tagsInOrder(*a), QStringList{"x"});

    // Left normally in the middle of a row: the row is the caller's to post.
    {
        // The same scope left without an error must not touch the pending row. The guard only
        // resumes the views, and the table stays in Insert until post() below.
        ViewsSuspended one(*b);
        b->append();
        b->setText(2, QStringLiteral("kept"));
    }
    QCOMPARE(b->state(), MemTable::State::Insert);
    b->post();
    QCOMPARE(tagsInOrder(*b).size(), 2);
}

void TestMemTable::fieldNamesIgnoreCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("field");
    QTest::newRow("upper") << "S1" << 4;
    QTest::newRow("lower") << "door_b" << 3;
    QTest::newRow("mixed") << "dAtA" << 0;
    // The field s1 is the beginning of this name, but a partial match does not count.
    QTest::newRow("absent") << "s1_B" << -1;
}

void TestMemTable::fieldNamesIgnoreCase()
{
    QFETCH(QString, name);
    QFETCH(int, field);
    auto t = makeTable();
    QCOMPARE(t->fieldIndex(name), field);
    // The two lookups differ only on a miss: fieldIndex() returns -1 for the caller to test, while
    // fieldByName() throws.
    if (field < 0) QVERIFY_THROWS_EXCEPTION(UserError, t->fieldByName(name));
    else QCOMPARE(t->fieldByName(name), field);
}

void TestMemTable::valuesSurviveChunksAndWidening()
{
    // More rows than one storage chunk, with a value that needs a wider
    // integer arriving late in each chunk.
    auto t = makeTable();
    const int n = 70000;
    // Suspended for the whole load, so 70000 posts don't each send signals.
    t->disableControls();
    for (int i = 0; i < n; ++i) {
        t->append();
        t->setFloat(0, double(n - i)); // newest first
        // At i = 60000 the value is 1048576 after a long run of values from 0 to 99. The values
        // stored before it must still read the same once the wider one is in.
        t->setInt(3, i % 65536 == 60000 ? 1 << 20 : i % 100);
        if (i % 7) t->setFloat(4, i * 0.5);
        t->setText(7, QString::number(i % 5));
        t->post();
    }
    t->enableControls();
    QCOMPARE(t->recordCount(), n);
    int pos = 0;
    for (t->first(); !t->eof(); t->next(), ++pos) {
        // Undoes the reversed keys: row i has key n - i, so position 0 holds key 1, written by i =
        // 69999. Each expected value follows from i, so a row out of place shows as a wrong value.
        const int i = n - 1 - pos;
        QCOMPARE(t->asFloat(0), double(pos + 1));
        QCOMPARE(t->asInt(3), i % 65536 == 60000 ? 1 << 20 : i % 100);
        QCOMPARE(t->isNull(4), i % 7 == 0);
        if (i % 7) QCOMPARE(t->asFloat(4), i * 0.5);
        QCOMPARE(t->asText(7), QString::number(i % 5));
    }
    // The loop checks only the rows it meets; this catches a walk that ends early or runs too
    // long.
    QCOMPARE(pos, n);
}

void TestMemTable::emptyKeepsTheTableUsable()
{
    auto t = makeTable();
    addRows(*t, {"2:0:b", "1:0:a"});
    t->empty();
    QCOMPARE(t->recordCount(), 0);
    QVERIFY(t->bof() && t->eof());
    // With no current row a read gives empty text instead of failing.
    QCOMPARE(t->asText(2), QString());
    // Fields and index outlive the emptying: the new rows need no setup and still come out sorted,
    // x with key 4 before y with key 5.
    addRows(*t, {"5:0:y", "4:0:x"});
    QCOMPARE(tagsInOrder(*t), (QStringList{"x", "y"}));
}

// A table filled apart hands its rows over whole (unsorted ones too): the
// table they go to shows them in its index order, its views told once, and
// the other is left with the rows it had before, still usable.
void TestMemTable::rowsTakenFromAnotherTable()
{
    auto shown = makeTable(), apart = makeTable();
    addRows(*shown, {"1:0:old"});
    addRows(*apart, {"3:0:c", "1:0:a", "2:0:b"});
    apart->last();
    QSignalSpy reset(shown.get(), &MemTable::dataReset);
    shown->takeRows(*apart);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(shown->recordCount(), 3);
    QCOMPARE(tagsInOrder(*shown), (QStringList{"a", "b", "c"}));
    QCOMPARE(tagsInOrder(*apart), QStringList{"old"});
    addRows(*shown, {"0:0:z"});
    QCOMPARE(tagsInOrder(*shown), (QStringList{"z", "a", "b", "c"}));

    auto other = std::make_unique<MemTable>(QStringLiteral("o"),
                                            std::vector<FieldDef>{{QStringLiteral("x"), FieldType::Integer}});
    QVERIFY_THROWS_EXCEPTION(UserError, shown->takeRows(*other));
    QCOMPARE(shown->recordCount(), 4);
}

void TestMemTable::rowsTakenBack_data()
{
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("takenBack");
    QTest::newRow("in key order") << QStringList{"1:1:a", "1:2:b"} << QStringList{"2:1:c", "3:1:d"};
    QTest::newRow("the taken back ones out of order") << QStringList{"5:1:a", "6:1:b"} << QStringList{"1:1:c", "9:1:d"};
    QTest::newRow("the kept ones out of order") << QStringList{"5:1:a", "2:1:b"} << QStringList{"3:1:c"};
    QTest::newRow("all of them") << QStringList() << QStringList{"2:1:c", "1:1:d"};
}

// Rows appended and taken back leave the table as if they had never come,
// through single appends and appends of many rows alike.
void TestMemTable::rowsTakenBack()
{
    QFETCH(QStringList, kept);
    QFETCH(QStringList, takenBack);
    auto expected = makeTable();
    addRows(*expected, kept);
    auto t = makeTable();
    addRows(*t, kept);
    QCOMPARE(tagsInOrder(*t), tagsInOrder(*expected)); // sorted before the rows to take back come
    addRows(*t, takenBack);
    t->appendRows(2, [](ColumnStore &s, int first) {
        s.setFloat(first, 0, 0.5);
        s.setText(first + 1, 2, QStringLiteral("late"));
    });
    t->removeRowsFrom(int(kept.size()));
    QCOMPARE(t->recordCount(), int(kept.size()));
    QCOMPARE(t->currentRow(), int(kept.size()) - 1);
    QCOMPARE(tagsInOrder(*t), tagsInOrder(*expected));
    // New rows after it take the places the old ones left, null where not set.
    addRows(*t, {"4:4:new"});
    addRows(*expected, {"4:4:new"});
    QCOMPARE(tagsInOrder(*t), tagsInOrder(*expected));
    for (int f = 0; f < t->fieldCount(); ++f)
        QCOMPARE(t->isNullAt(int(kept.size()), f), expected->isNullAt(int(kept.size()), f));
}

QTEST_APPLESS_MAIN(TestMemTable)
#include "test_memtable.moc"
