// The readings and daily-extremes views without a window: highlighting,
// column profiles, view order (sort, filter) and the cursor they follow.
#include "ColumnProfiles.h"
#include "DateTime.h"
#include "Errors.h"
#include "GridModel.h"
#include "LogTable.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

using namespace gl;
using namespace gl::views;

namespace {

// Appends one posted reading; fields not named stay null.
void addReading(MemTable &t, const QVariantMap &values)
{
    // The row is added only by the append and post pair. QVariantMap goes through its keys in
    // sorted order, not in the order written by the caller, so no value may depend on one set
    // before it.
    t.append();
    for (auto it = values.begin(); it != values.end(); ++it) t.setValue(t.fieldByName(it.key()), it.value());
    t.post();
}

// Times in March 2024, named by the day alone: at(2, 9, 0) is 2 March 2024, 09:00:00.
double at(int day, int h, int m, int s = 0) { return dt::fromParts(2024, 3, day, h, m, s); }

// Gives field names and not captions, so the result stays comparable after a caption has been
// changed.
QStringList visibleFields(const GridModel &v)
{
    QStringList out;
    for (int c : v.visibleColumns()) out << v.table()->field(v.column(c).field).name;
    return out;
}

// A log table with the readings view on top. Three numberings meet here and must not be mixed: the
// view's columns, the table's fields, and rows, which differ between the view (sorted and
// filtered) and the table's storage.
struct Readings {
    // Declared before view, which is built from log.get(); members are destroyed in reverse order,
    // so the view goes before the table it points to.
    std::unique_ptr<MemTable> log = devicelog::makeLogTable();
    GridModel view{log.get(), QStringLiteral("gridDatiDBTableView1"), readingsViewColumns(*log)};
    int col(const char *field) const { return view.columnByField(QString::fromLatin1(field)); }
    // Turns the view row into a storage row before reading, so it stays right under a sort or
    // filter.
    int idOfViewRow(int r) const { return log->intAt(view.storageRow(r), log->fieldByName(u"id")); }
    QList<int> ids() const
    {
        QList<int> out;
        for (int r = 0; r < view.rowCount(); ++r) out << idOfViewRow(r);
        return out;
    }
    // Reads at the table's own cursor without asking the view. Comparing it with the focus signal
    // shows whether the two agree.
    int currentId() const { return log->asInt(log->fieldByName(u"id")); }
    // A failing QVERIFY marks the test as failed but returns from this helper only, so the calling
    // test runs on.
    void moveToId(int id) { QVERIFY(log->locate(log->fieldByName(u"id"), id)); }
};

// Six readings over two days, appended out of time order.
void fillSix(Readings &r)
{
    // Ora is 0 in every row, so Data alone gives the index order 4, 1, 2, 3, 5, 6. Readings 1 and
    // 3 tie at -18.5 to show how a sort treats equal values, and reading 3 has an empty door to
    // show where nulls go.
    const struct {
        int id;
        double data;
        double s1;
        QVariant door;
    } rows[] = {
        {1, at(1, 10, 0), -18.5, 1},  {2, at(1, 10, 1), -20.0, 0}, {3, at(2, 9, 0), -18.5, QVariant()},
        {4, at(1, 9, 59), -15.25, 1}, {5, at(2, 9, 1), -21.0, 0},  {6, at(2, 23, 59, 30), -19.0, 2},
    };
    for (const auto &x : rows)
        addReading(*r.log, {{"id", x.id}, {"Data", x.data}, {"Ora", 0}, {"s1", x.s1}, {"door", x.door}});
}

} // namespace

// Qt Test pairs each function ending in _data with the test of the same name and runs that test
// once per row. Each run makes its own table and view, so no sort, filter or caption carries over.
class TestGridLogic : public QObject {
    Q_OBJECT
private slots:
    void readingsColumnsAsDesigned();
    void highlighting_data();
    void highlighting();
    void dailyExtremesNeverRed();
    void profiles_data();
    void profiles();
    void displayTexts();
    void sortCyclesAndKeepsTheCurrentReading();
    void filters_data();
    void filters();
    void filterKeepsOrMovesTheCurrentReading();
    void badFilterValuesAreRefused();
    void focusFollowsCursorAndResume();
};

void TestGridLogic::readingsColumnsAsDesigned()
{
    Readings r;
    QCOMPARE(r.view.columnCount(), 84);
    QCOMPARE(r.view.column(r.col("door")).name, QStringLiteral("gridDatiDBTableView1door"));
    // A column can be found by its name, which is the view's name followed by the field's, or by
    // the field alone. Both must lead to the same column.
    QCOMPARE(r.view.columnByName(u"gridDatiDBTableView1eventi_A"), r.col("eventi_A"));
    QStringList tagged;
    for (int c = 0; c < r.view.columnCount(); ++c) {
        QCOMPARE(r.view.caption(c), r.log->field(r.view.column(c).field).name); // captions are the field names
        // Tag 2 is what setTaggedColumnsVisible looks for when compartment B is shown or hidden.
        // The suffix does not decide: the table also has a field address_B, which is missing from
        // this list and so keeps its visibility.
        if (r.view.column(c).tag == 2) tagged << r.view.caption(c);
    }
    QCOMPARE(tagged, (QStringList{"s1_B", "setpoint_B", "high_temp_lim_B", "low_temp_lim_B", "door_B", "onoff_B",
                                  "assenza_rete_B", "eventi_B", "rh_B", "pt100_B"}));
    const QStringList vis = visibleFields(r.view);
    // The visibility as designed, before any profile is applied; the user profile later narrows it
    // to 26 columns.
    QCOMPARE(vis.size(), 49);
    QCOMPARE(vis.front(), QStringLiteral("id"));
    QCOMPARE(vis.back(), QStringLiteral("TS2"));
    QVERIFY(!(r.view.flags(r.view.index(0, 0)) & Qt::ItemIsEditable));

    // The window translation sets captions through the model.
    QVERIFY(r.view.setHeaderData(r.col("door"), Qt::Horizontal, QStringLiteral("Porta"), Qt::DisplayRole));
    QCOMPARE(r.view.headerData(r.col("door"), Qt::Horizontal).toString(), QStringLiteral("Porta"));

    auto mm = devicelog::makeMinMaxTable();
    GridModel v6(mm.get(), QStringLiteral("cxGridDBTableView6"), minMaxViewColumns(*mm));
    QStringList caps;
    for (int c = 0; c < v6.columnCount(); ++c) caps << v6.headerData(c, Qt::Horizontal).toString();
    // Here the captions are texts of their own: the field TS1_Min is headed "TS1 Min".
    QCOMPARE(caps, (QStringList{"Data", "TS1 Min", "TS1 Max", "TS2 Min", "TS2 Max", "S1 Min", "S1 Max", "S1B Min",
                                "S1B Max"}));
    QCOMPARE(int(v6.visibleColumns().size()), 9);
}

// The rules differ by column. door, assenza_rete and eventi_monitor turn red at 1 and stay plain
// when empty or at another tested value. eventi_A, door_B and eventi_B are plain at 0 but red when
// empty. assenza_rete_B and onoff stay plain even at 1.
void TestGridLogic::highlighting_data()
{
    QTest::addColumn<QString>("column");  // field of the cell drawn
    QTest::addColumn<QString>("caption"); // caption set on it (null: the field name)
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<bool>("red");

    // A null string, not merely an empty one: the test asks isNull() and then leaves the caption
    // alone.
    const QString none;
    QTest::newRow("door 1") << "door" << none << QVariantMap{{"door", 1}} << true;
    QTest::newRow("door 2") << "door" << none << QVariantMap{{"door", 2}} << false;
    QTest::newRow("door 0") << "door" << none << QVariantMap{{"door", 0}} << false;
    // An empty map still appends a reading, with every field null.
    QTest::newRow("door empty") << "door" << none << QVariantMap{} << false;
    QTest::newRow("assenza_rete 1") << "assenza_rete" << none << QVariantMap{{"assenza_rete", 1}} << true;
    QTest::newRow("assenza_rete 3") << "assenza_rete" << none << QVariantMap{{"assenza_rete", 3}} << false;
    QTest::newRow("eventi_A -1") << "eventi_A" << none << QVariantMap{{"eventi_A", -1}} << true;
    QTest::newRow("eventi_A 0") << "eventi_A" << none << QVariantMap{{"eventi_A", 0}} << false;
    // The opposite of "door empty" above: a missing event value counts as different from 0 and is
    // red.
    QTest::newRow("eventi_A empty") << "eventi_A" << none << QVariantMap{} << true;
    QTest::newRow("eventi_monitor 1") << "eventi_monitor" << none << QVariantMap{{"eventi_monitor", 1}} << true;
    QTest::newRow("eventi_monitor 2") << "eventi_monitor" << none << QVariantMap{{"eventi_monitor", 2}} << false;
    QTest::newRow("eventi_monitor empty") << "eventi_monitor" << none << QVariantMap{} << false;
    QTest::newRow("door_B 0") << "door_B" << none << QVariantMap{{"door_B", 0}} << false;
    QTest::newRow("door_B 2") << "door_B" << none << QVariantMap{{"door_B", 2}} << true;
    QTest::newRow("door_B empty") << "door_B" << none << QVariantMap{} << true;
    QTest::newRow("eventi_B 0") << "eventi_B" << none << QVariantMap{{"eventi_B", 0}} << false;
    QTest::newRow("eventi_B empty") << "eventi_B" << none << QVariantMap{} << true;
    QTest::newRow("assenza_rete_B 1") << "assenza_rete_B" << none << QVariantMap{{"assenza_rete_B", 1}} << false;
    QTest::newRow("onoff 1") << "onoff" << none << QVariantMap{{"onoff", 1}} << false;
    // The caption decides, lower-cased, not the bound field.
    QTest::newRow("translated away") << "door"
                                     << "Porta" << QVariantMap{{"door", 1}} << false;
    // "DOOR" becomes "door" before the comparison, so the rule still applies; a caption such as
    // "Porta" becomes "porta", which matches no rule.
    QTest::newRow("upper-case caption") << "door"
                                        << "DOOR" << QVariantMap{{"door", 1}} << true;
    // The value comes from the field the caption names. The cell itself holds s1 = 0.0, but door
    // is 1, so it is red. The next row has the same caption with door 0 and stays plain.
    QTest::newRow("caption of another column") << "s1"
                                               << "door" << QVariantMap{{"door", 1}, {"s1", 0.0}} << true;
    QTest::newRow("caption of another column, door 0") << "s1"
                                                       << "door" << QVariantMap{{"door", 0}} << false;
}

void TestGridLogic::highlighting()
{
    QFETCH(QString, column);
    QFETCH(QString, caption);
    QFETCH(QVariantMap, values);
    QFETCH(bool, red);
    Readings r;
    // The table starts empty, so this reading is view row 0, the row asked for below.
    addReading(*r.log, values);
    const int c = r.view.columnByField(column);
    if (!caption.isNull()) r.view.setCaption(c, caption);
    QCOMPARE(cellHighlighted(r.view, 0, c), red);
}

void TestGridLogic::dailyExtremesNeverRed()
{
    auto mm = devicelog::makeMinMaxTable();
    GridModel v6(mm.get(), QStringLiteral("cxGridDBTableView6"), minMaxViewColumns(*mm));
    // TS1_Min is 1.0, the value that turns a door cell red. With the caption "door" on column 1, a
    // rule that took the cell's own value would colour it; looking for a door column in this view
    // finds none.
    addReading(*mm, {{"Data", at(1, 0, 0)}, {"TS1_Min", 1.0}, {"TS1_Max", 1.0}});
    v6.setCaption(1, QStringLiteral("door")); // no column of this view is bound to door
    for (int c = 0; c < v6.columnCount(); ++c) QVERIFY(!cellHighlighted(v6, 0, c));
}

void TestGridLogic::profiles_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("visible"); // in column order; "*" = every column, "*-B" = all but the ten tagged
    const QStringList user = gl::test::userProfileColumns();
    const QStringList userA = user.mid(0, 16);
    QTest::newRow("user profile") << QStringList{"user"} << user;
    QTest::newRow("import without B") << QStringList{"user", "B:0"} << userA;
    QTest::newRow("import with B") << QStringList{"user", "B:0", "B:1"} << user;
    QTest::newRow("all columns") << QStringList{"user", "all"} << QStringList{"*"};
    QTest::newRow("all, then hide B") << QStringList{"user", "all", "B:0"} << QStringList{"*-B"};
    QTest::newRow("all, import with B") << QStringList{"user", "all", "B:1"} << QStringList{"*"};
    QTest::newRow("user after all") << QStringList{"all", "user"} << user;
    QStringList userNoDoor = user;
    userNoDoor.removeAll("door");
    QTest::newRow("user ticks a column off") << QStringList{"user", "untick:door", "B:1"} << userNoDoor;
}

void TestGridLogic::profiles()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, visible);
    Readings r;
    // The steps run in the order listed, and the result depends on it. A new kind of step needs
    // its own branch here; a word without one changes nothing.
    for (const QString &s : steps) {
        if (s == "user") applyUserProfile(r.view);
        else if (s == "all") setAllColumnsVisible(r.view, true);
        else if (s.startsWith("B:")) setTaggedColumnsVisible(r.view, 2, s.endsWith('1'));
        else if (s.startsWith("untick:")) r.view.setColumnVisible(r.view.columnByField(s.mid(7)), false);
    }
    QStringList expected = visible;
    // The two marks are expanded from the table's field list. This works because the view's
    // columns stand in the same order as those fields.
    if (visible == QStringList{"*"} || visible == QStringList{"*-B"}) {
        expected.clear();
        for (const auto &f : devicelog::logFields()) expected << QString::fromLatin1(f.name);
        if (visible.front() == "*-B")
            for (const QString &b : compartmentBTaggedFields()) expected.removeAll(b);
    }
    QCOMPARE(visibleFields(r.view), expected);
}

void TestGridLogic::displayTexts()
{
    Readings r;
    addReading(*r.log, {{"Data", at(5, 10, 15, 7)},
                        {"s1", -18.500000000000004},
                        {"s2", 0.1 + 0.2},
                        {"door", 1},
                        {"prod_code", QStringLiteral("evil\u202Egpj.exe")}});
    const auto text = [&](const char *f) { return r.view.data(r.view.index(0, r.col(f))).toString(); };
    // The device's text: a right-to-left override shown escaped, kept as stored.
    QCOMPARE(text("prod_code"), QStringLiteral("evil\\u202Egpj.exe"));
    QCOMPARE(r.view.data(r.view.index(0, r.col("prod_code")), Qt::EditRole).toString(),
             QStringLiteral("evil\u202Egpj.exe"));
    QCOMPARE(text("s1"), QStringLiteral("-18.5"));
    QCOMPARE(text("s2"), QStringLiteral("0.3"));
    QCOMPARE(text("door"), QStringLiteral("1"));
    QCOMPARE(text("s3"), QString()); // empty cell
    QVERIFY2(text("Data").contains(QStringLiteral("10:15:07")), qPrintable(text("Data")));
}

void TestGridLogic::sortCyclesAndKeepsTheCurrentReading()
{
    Readings r;
    fillSix(r);
    QCOMPARE(r.ids(), (QList<int>{4, 1, 2, 3, 5, 6})); // index order: Data, Ora
    r.moveToId(2);
    // Created after the move to reading 2, so what it records comes from the sorting. The signal's
    // first argument is the view row of the current reading.
    QSignalSpy focus(&r.view, &GridModel::currentRowChanged);
    const int s1 = r.col("s1");

    // Ascending gives -21, -20, -19, -18.5, -18.5, -15.25. Reading 2 (-20) lands on row 1, and the
    // focus signal must say so while the table's cursor stays where it was.
    r.view.cycleSort(s1);
    QCOMPARE(r.ids(), (QList<int>{5, 2, 6, 1, 3, 4})); // ties (-18.5) keep index order
    QCOMPARE(r.currentId(), 2);
    QCOMPARE(focus.last().at(0).toInt(), 1);

    // The second click is not the first order read backwards: 1 still comes before 3, because ties
    // keep index order in both directions. Reading 2 is now on row 4.
    r.view.cycleSort(s1);
    QCOMPARE(r.ids(), (QList<int>{4, 1, 3, 6, 2, 5}));
    QCOMPARE(r.currentId(), 2);
    QCOMPARE(focus.last().at(0).toInt(), 4);

    // The third click ends the cycle and brings back index order, with reading 2 on row 2.
    r.view.cycleSort(s1);
    QCOMPARE(r.view.sortOrder(), SortOrder::None);
    QCOMPARE(r.ids(), (QList<int>{4, 1, 2, 3, 5, 6}));
    QCOMPARE(focus.last().at(0).toInt(), 2);

    // Empty cells sort first ascending, last descending.
    const int door = r.col("door");
    // door is empty for 3, is 0 for 2 and 5, 1 for 4 and 1, and 2 for 6. Within a group the index
    // order holds, hence 4 before 1 although its id is higher.
    r.view.setSort(door, SortOrder::Ascending);
    QCOMPARE(r.ids(), (QList<int>{3, 2, 5, 4, 1, 6}));
    r.view.setSort(door, SortOrder::Descending);
    QCOMPARE(r.ids(), (QList<int>{6, 4, 1, 2, 5, 3}));

    // A click on a row of the sorted view moves the table's cursor to that reading.
    r.view.moveCursorToViewRow(0);
    QCOMPARE(r.currentId(), 6);
    // The export reads the snapshot, so its rows must be those of the view, in the view's order.
    QCOMPARE(r.view.snapshot().rows, r.view.viewRows());
}

void TestGridLogic::filters_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("from"); // Equals: the value; Range: lower bound
    QTest::addColumn<QString>("to");   // null: an Equals filter
    QTest::addColumn<QList<int>>("ids");
    // Null and empty mean different things in the "to" column: null asks for an equals filter,
    // while "" is a range without an upper bound.
    const QString eq;
    QTest::newRow("door = 1") << "door"
                              << "1" << eq << QList<int>{4, 1};
    // An empty value in an equals filter finds the empty cells, here reading 3.
    QTest::newRow("door empty") << "door"
                                << "" << eq << QList<int>{3};
    QTest::newRow("s1 = -18.5") << "s1"
                                << "-18.5" << eq << QList<int>{1, 3};
    // The text is trimmed and compared as a number, so " -18.50 " finds the same readings as
    // "-18.5".
    QTest::newRow("s1 padded") << "s1"
                               << " -18.50 " << eq << QList<int>{1, 3};
    // Both bounds belong to the range: reading 2 at -20 and readings 1 and 3 at -18.5 are kept,
    // with 6 at -19 between them. Reading 5 (-21) and reading 4 (-15.25) fall outside.
    QTest::newRow("s1 -20 to -18.5") << "s1"
                                     << "-20"
                                     << "-18.5" << QList<int>{1, 2, 3, 6};
    QTest::newRow("s1 open below") << "s1"
                                   << ""
                                   << "-20" << QList<int>{2, 5};
    // Without an upper bound the range is open, yet reading 3 is left out: an empty cell is in no
    // range.
    QTest::newRow("door range skips empty") << "door"
                                            << "0"
                                            << "" << QList<int>{4, 1, 2, 5, 6};
    // A date without a time stands for the whole day, so all three readings of 2 March match
    // whatever their hour.
    QTest::newRow("Data on a day") << "Data"
                                   << "2024-03-02" << eq << QList<int>{3, 5, 6};
    // Day first with slashes: 02/03/2024 is 2 March. With a time given, the match is on that
    // second and not on the day.
    QTest::newRow("Data at a second") << "Data"
                                      << "02/03/2024 09:01:00" << eq << QList<int>{5};
    // As an upper bound a bare date reaches to the end of its day; taken as midnight it would drop
    // 4, 1 and 2, which lie around 10:00.
    QTest::newRow("Data up to a day includes it") << "Data"
                                                  << ""
                                                  << "01/03/2024" << QList<int>{4, 1, 2};
    // Reading 1 stands exactly on the lower bound and is kept, reading 4 one minute before is not.
    // Above, 09:00:30 lets in reading 3 at 09:00 and keeps out reading 5 at 09:01.
    QTest::newRow("Data from a time") << "Data"
                                      << "2024-03-01 10:00"
                                      << "2024-03-02 09:00:30" << QList<int>{1, 2, 3};
    QTest::newRow("no match") << "door"
                              << "7" << eq << QList<int>{};
}

void TestGridLogic::filters()
{
    QFETCH(QString, field);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QList<int>, ids);
    Readings r;
    fillSix(r);
    const int c = r.view.columnByField(field);
    // The filter is built with the table's field number but set on the view's column number. The
    // two must not be swapped.
    const int f = r.view.column(c).field;
    r.view.setFilter(c, to.isNull() ? equalsFilter(*r.log, f, from) : rangeFilter(*r.log, f, from, to));
    QCOMPARE(r.ids(), ids);
    QVERIFY(r.view.filtered());
    // The description begins with the column's caption, which here is still the field name.
    QVERIFY(r.view.filterDescription().startsWith(field));
    r.view.clearFilter(c);
    QCOMPARE(r.view.rowCount(), 6);
}

void TestGridLogic::filterKeepsOrMovesTheCurrentReading()
{
    Readings r;
    fillSix(r);
    r.moveToId(1);
    QSignalSpy focus(&r.view, &GridModel::currentRowChanged);
    const int door = r.col("door"), s1 = r.col("s1");
    // door = 1 leaves readings 4 and 1. Reading 1 is still shown, so it stays current, but its
    // view row changes from its old place to 1.
    r.view.setFilter(door, equalsFilter(*r.log, r.view.column(door).field, QStringLiteral("1")));
    QCOMPARE(r.currentId(), 1);
    QCOMPARE(focus.last().at(0).toInt(), 1);

    // Filter and sort together: the filtered rows, sorted.
    r.view.setSort(s1, SortOrder::Ascending);
    // Within the filtered rows, -18.5 (reading 1) sorts before -15.25 (reading 4), so the focus
    // moves to row 0 while the current reading stays the same.
    QCOMPARE(r.ids(), (QList<int>{1, 4}));
    QCOMPARE(focus.last().at(0).toInt(), 0);

    // The current reading filtered out: cursor and focus go to the first row shown.
    r.view.setFilter(s1, rangeFilter(*r.log, r.view.column(s1).field, QStringLiteral("-16"), QString()));
    // From -16 upwards only -15.25 remains, which drops reading 1 although it still passes the
    // door filter: a row must pass every filter set.
    QCOMPARE(r.ids(), (QList<int>{4}));
    QCOMPARE(r.currentId(), 4);
    QCOMPARE(focus.last().at(0).toInt(), 0);
    QCOMPARE(r.view.filterDescription(), QStringLiteral("door = 1 e s1 da -16"));

    // Clearing the filters does not touch the sort, which has to be taken off separately. Reading
    // 4, made current by the filter, remains so and is the first in index order.
    r.view.clearFilters();
    r.view.setSort(s1, SortOrder::None);
    QCOMPARE(r.ids(), (QList<int>{4, 1, 2, 3, 5, 6}));
    QCOMPARE(r.currentId(), 4);
    QCOMPARE(focus.last().at(0).toInt(), 0);
}

void TestGridLogic::badFilterValuesAreRefused()
{
    Readings r;
    // Field numbers of the table, as the filter functions expect, not columns of the view.
    const int s1 = r.log->fieldByName(u"s1"), data = r.log->fieldByName(u"Data"), pc = r.log->fieldByName(u"prod_code");
    // The refusal comes while the filter is being built, before setFilter is reached, so a bad
    // value cannot disturb the filters already set. 31 February is refused as no real date, and a
    // range on the text field prod_code whatever its bounds.
    QVERIFY_THROWS_EXCEPTION(UserError, equalsFilter(*r.log, s1, QStringLiteral("abc")));
    QVERIFY_THROWS_EXCEPTION(UserError, rangeFilter(*r.log, data, QStringLiteral("31/02/2024"), QString()));
    QVERIFY_THROWS_EXCEPTION(UserError, rangeFilter(*r.log, pc, QStringLiteral("a"), QStringLiteral("b")));
    // Texts compare exactly.
    addReading(*r.log, {{"prod_code", "ABC-1"}});
    addReading(*r.log, {{"prod_code", "abc-1"}});
    // The two codes differ in case alone, so one row shows that upper and lower case are kept
    // apart.
    r.view.setFilter(r.col("prod_code"), equalsFilter(*r.log, pc, QStringLiteral("ABC-1")));
    QCOMPARE(r.view.rowCount(), 1);
}

void TestGridLogic::focusFollowsCursorAndResume()
{
    Readings r;
    fillSix(r);
    QSignalSpy focus(&r.view, &GridModel::currentRowChanged);
    QSignalSpy resets(&r.view, &QAbstractItemModel::modelReset);
    // The table moves in index order: first() is reading 4, and two steps on is reading 2, at row
    // 2 of the unsorted view.
    r.log->first();
    QCOMPARE(focus.last().at(0).toInt(), 0);
    r.log->next();
    r.log->next();
    QCOMPARE(focus.last().at(0).toInt(), 2);
    r.view.setSort(r.col("s1"), SortOrder::Descending); // ids 4 1 3 6 2 5: id 2 at row 4
    QCOMPARE(focus.last().at(0).toInt(), 4);
    // last() still follows the table's index order and not the sorted view, where reading 5 is at
    // the bottom. Reading 6 is at view row 3.
    r.log->last(); // id 6
    QCOMPARE(focus.last().at(0).toInt(), 3);

    // Suspended: neither the rows nor the cursor reach the view; the last resume does, once.
    focus.clear();
    resets.clear();
    // Suspending counts: two calls need two resumes before the view hears anything.
    r.log->disableControls();
    r.log->disableControls();
    addReading(*r.log, {{"id", 7}, {"Data", at(3, 0, 0)}, {"s1", -30.0}});
    r.log->first();
    // The table holds seven readings by now, but the view keeps its old count until the resume.
    QCOMPARE(r.view.rowCount(), 6);
    QVERIFY(!r.view.data(r.view.index(0, 0)).isValid()); // nothing read while suspended
    r.log->enableControls();
    // The first resume brings the count from two to one, so the view is still suspended and no
    // signal may come.
    QCOMPARE(focus.size(), 0);
    QCOMPARE(resets.size(), 0);
    r.log->enableControls();
    // One reset stands for the append and the cursor move together, however many changes were made
    // in between.
    QCOMPARE(resets.size(), 1);
    QCOMPARE(r.view.rowCount(), 7);
    // Reading 7 at -30.0 is the lowest value and so goes last in the descending order.
    QCOMPARE(r.ids(), (QList<int>{4, 1, 3, 6, 2, 5, 7})); // the sort holds over the reload
    QCOMPARE(focus.size(), 1);
    QCOMPARE(focus.last().at(0).toInt(), 0); // first in index order: id 4
}

// Runs with a core application and no GUI, so nothing in these tests may create a widget.
QTEST_GUILESS_MAIN(TestGridLogic)
#include "test_grid_logic.moc"
