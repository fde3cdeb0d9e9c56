// The in-memory table's storage paths a big load or build takes: rows past
// the first chunks, integer columns widening late, a cancelled row's slots
// coming back null, positions without an index, and the several-fields
// setters agreeing with the one-field ones.
#include "Errors.h"
#include "MemTable.h"

#include <QtTest>
#include <bit>
#include <cmath>
#include <limits>

using namespace gl;

namespace {

std::unique_ptr<MemTable> makeTable(bool indexed)
{
    auto t = std::make_unique<MemTable>(QStringLiteral("t"), std::vector<FieldDef>{
                                                               {QStringLiteral("n"), FieldType::Integer},
                                                               {QStringLiteral("f"), FieldType::Float},
                                                               {QStringLiteral("w"), FieldType::Integer},
                                                               {QStringLiteral("d"), FieldType::Date},
                                                               {QStringLiteral("c"), FieldType::Currency},
                                                               {QStringLiteral("t"), FieldType::DateTime},
                                                               {QStringLiteral("x"), FieldType::Text, 4},
                                                           });
    if (indexed) t->setIndex({QStringLiteral("n")});
    return t;
}

// What row i holds in a big table: every third row leaves f null, and w
// needs two bytes from row 70,000 and four from row 140,000.
int32_t wOf(int i) { return i < 70000 ? i % 100 : (i < 140000 ? 1000 + i % 7 : 100000 + i); }

} // namespace

class TestMemTableStorage : public QObject {
    Q_OBJECT
private slots:
    void bigTableKeepsValuesAndNulls_data();
    void bigTableKeepsValuesAndNulls();
    void cancelledRowComesBackNull();
    void positionsWithoutIndex();
    void severalFieldsAsOneByOne_data();
    void severalFieldsAsOneByOne();
    void severalFieldsOutsideEditing();
    void floatsReadBackExactly_data();
    void floatsReadBackExactly();
};

void TestMemTableStorage::bigTableKeepsValuesAndNulls_data()
{
    QTest::addColumn<bool>("indexed");
    QTest::newRow("append order") << false;
    QTest::newRow("indexed") << true;
}

void TestMemTableStorage::bigTableKeepsValuesAndNulls()
{
    QFETCH(bool, indexed);
    auto t = makeTable(indexed);
    const int rows = 200000; // past three chunks
    for (int i = 0; i < rows; ++i) {
        t->append();
        t->setInt(0, i);
        if (i % 3) t->setFloat(1, i * 0.5);
        t->setInt(2, wOf(i));
        t->post();
    }
    QCOMPARE(t->recordCount(), rows);
    for (int i = 0; i < rows; i += 997) {
        QCOMPARE(t->intAt(i, 0), i);
        QCOMPARE(t->isNullAt(i, 1), i % 3 == 0);
        QCOMPARE(t->floatAt(i, 1), i % 3 ? i * 0.5 : 0.0);
        QCOMPARE(t->intAt(i, 2), wOf(i));
        QVERIFY(t->isNullAt(i, 3)); // never set
        QCOMPARE(t->textAt(i, 6), QString());
    }
    QCOMPARE(t->intAt(69999, 2), wOf(69999)); // the values before a widening survive it
    QCOMPARE(t->intAt(139999, 2), wOf(139999));
    t->last();
    QCOMPARE(t->recNo(), rows - 1);
}

void TestMemTableStorage::cancelledRowComesBackNull()
{
    auto t = makeTable(false);
    t->append();
    t->setInt(0, 1);
    t->post();
    t->append();
    for (int f = 0; f < t->fieldCount(); ++f) t->setValue(f, 7);
    t->cancel();
    t->append(); // takes the cancelled row's storage
    t->setInt(0, 2);
    t->post();
    QCOMPARE(t->recordCount(), 2);
    for (int f = 1; f < t->fieldCount(); ++f) QVERIFY2(t->isNull(f), qPrintable(t->field(f).name));
    QCOMPARE(t->asInt(0), 2);
}

void TestMemTableStorage::positionsWithoutIndex()
{
    auto t = makeTable(false);
    for (int i = 0; i < 5; ++i) {
        t->append();
        t->setInt(0, 10 - i);
        t->post();
        QCOMPARE(t->recNo(), i);
    }
    t->moveTo(2);
    QCOMPARE(t->currentRow(), 2);
    t->edit();
    t->setInt(0, 99);
    t->post();
    QCOMPARE(t->recNo(), 2);
    t->setIndex({QStringLiteral("n")});
    QCOMPARE(t->recNo(), 4); // 99 sorts last
    t->setIndex({});
    QCOMPARE(t->recNo(), 2);
    t->next();
    QCOMPARE(t->asInt(0), 7);
}

void TestMemTableStorage::severalFieldsAsOneByOne_data()
{
    QTest::addColumn<double>("number");
    QTest::newRow("whole") << 42.0;
    QTest::newRow("fraction") << 2.75;
    QTest::newRow("negative fraction") << -1.5;
    QTest::newRow("wide") << 123456.0;
    QTest::newRow("beyond 32 bits") << 5e12;
}

// Every type of field, through setFloats/setInts and through the one-field
// setters, reads back the same; fields left out stay null.
void TestMemTableStorage::severalFieldsAsOneByOne()
{
    QFETCH(double, number);
    auto single = makeTable(false), several = makeTable(false);
    const std::vector<int> fields = {1, 0, 2, 3, 4, 5, 6};
    const std::vector<int> someFields = {0, 3, 6};
    const int32_t whole = number > 2e9 ? 2000000000 : int32_t(number);

    single->append();
    several->append();
    for (int f : fields) single->setFloat(f, number);
    several->setFloats(fields, std::vector<double>(fields.size(), number));
    single->post();
    several->post();

    single->append();
    several->append();
    for (int f : someFields) single->setInt(f, whole);
    several->setInts(someFields, std::vector<int32_t>(someFields.size(), whole));
    single->post();
    several->post();

    for (int row = 0; row < 2; ++row)
        for (int f = 0; f < single->fieldCount(); ++f) {
            const QByteArray what = single->field(f).name.toLatin1() + " row " + QByteArray::number(row);
            QVERIFY2(single->isNullAt(row, f) == several->isNullAt(row, f), what.constData());
            QVERIFY2(single->valueAt(row, f) == several->valueAt(row, f), what.constData());
        }
}

void TestMemTableStorage::severalFieldsOutsideEditing()
{
    auto t = makeTable(false);
    const std::vector<int> fields = {0};
    QVERIFY_THROWS_EXCEPTION(UserError, t->setInts(fields, std::vector<int32_t>{1}));
    QVERIFY_THROWS_EXCEPTION(UserError, t->setFloats(fields, std::vector<double>{1.0}));
}

void TestMemTableStorage::floatsReadBackExactly_data()
{
    QTest::addColumn<QList<double>>("values");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("zero then minus zero") << QList<double>{0.0, -0.0, 0.0};
    QTest::newRow("repeated set point then a finer value") << QList<double>{-20.0, -20.0, -20.0, 2.75, -20.0};
    QTest::newRow("repeats around a change") << QList<double>{8.1, 8.1, 8.2, 8.1, 8.1};
    QTest::newRow("not a number after zeros") << QList<double>{0.0, 0.0, nan, 0.0};
    QTest::newRow("edge of the tenths") << QList<double>{3276.7, 3276.7, 3276.8, -3276.7};
}

// Whatever a chunk holds its values as, each reads back bit for bit.
void TestMemTableStorage::floatsReadBackExactly()
{
    QFETCH(QList<double>, values);
    auto t = makeTable(false);
    for (double v : values) {
        t->append();
        t->setFloat(1, v);
        t->post();
    }
    for (int row = 0; row < int(values.size()); ++row) {
        const double v = values[row], got = t->floatAt(row, 1);
        if (std::isnan(v)) QVERIFY2(std::isnan(got), qPrintable(QString::number(row)));
        else QVERIFY2(std::bit_cast<uint64_t>(got) == std::bit_cast<uint64_t>(v), qPrintable(QString::number(row)));
    }
}

QTEST_APPLESS_MAIN(TestMemTableStorage)
#include "test_memtable_storage.moc"
