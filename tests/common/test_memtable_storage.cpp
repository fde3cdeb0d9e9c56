// The in-memory table over its column store, as a big load or build uses
// it: positions and values through the cursor past the first chunks, a
// cancelled row's slots coming back null, positions without an index, and
// the several-fields setters refused outside editing. The codec itself is
// tested in test_column_store.
#include "Errors.h"
#include "MemTable.h"

#include <QtTest>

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
    void cancelledEditPutsEveryValueBack();
    void positionsWithoutIndex();
    void severalFieldsOutsideEditing();
};

void TestMemTableStorage::bigTableKeepsValuesAndNulls_data()
{
    QTest::addColumn<bool>("indexed");
    QTest::newRow("append order") << false;
    QTest::newRow("indexed") << true;
}

// Rows arrive in key order, so under the index as without it a position
// is the storage row; the cursor reads each back across chunks and widenings.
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
    for (int pos : {0, 997, 65535, 65536, 69999, 70000, 139999, 140000, 199001}) {
        t->moveTo(pos);
        QCOMPARE(t->recNo(), pos);
        QCOMPARE(t->currentRow(), pos);
        QCOMPARE(t->asInt(0), pos);
        QCOMPARE(t->isNull(1), pos % 3 == 0);
        QCOMPARE(t->asFloat(1), pos % 3 ? pos * 0.5 : 0.0);
        QCOMPARE(t->asInt(2), wOf(pos));
        QVERIFY(t->isNull(3)); // never set
        QCOMPARE(t->asText(6), QString());
    }
    t->last();
    QCOMPARE(t->recNo(), rows - 1);
    QCOMPARE(t->asInt(2), wOf(rows - 1));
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

// Every field's value goes back as it was, in whichever form its chunk
// held it (tenths, doubles, a wide integer, a text code), and a null stays null.
void TestMemTableStorage::cancelledEditPutsEveryValueBack()
{
    auto t = makeTable(true);
    t->append();
    t->setInt(0, 100000);
    t->setFloat(1, 2.75);
    t->setFloat(3, 45964.0);
    t->setFloat(4, -18.5);
    t->setFloat(5, 45964.5003472222);
    t->setText(6, QStringLiteral("abcd"));
    t->post();
    std::vector<QVariant> before;
    for (int f = 0; f < t->fieldCount(); ++f) before.push_back(t->value(f));
    t->edit();
    for (int f = 0; f < t->fieldCount(); ++f)
        if (f == 2) t->setInt(f, 7);
        else t->setNull(f);
    t->cancel();
    for (int f = 0; f < t->fieldCount(); ++f) {
        QVERIFY2(t->value(f) == before[size_t(f)], qPrintable(t->field(f).name));
        QCOMPARE(t->isNull(f), !before[size_t(f)].isValid());
    }
    QCOMPARE(t->value(2), QVariant()); // w was null before the edit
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

void TestMemTableStorage::severalFieldsOutsideEditing()
{
    auto t = makeTable(false);
    const std::vector<int> fields = {0};
    QVERIFY_THROWS_EXCEPTION(UserError, t->setInts(fields, std::vector<int32_t>{1}));
    QVERIFY_THROWS_EXCEPTION(UserError, t->setFloats(fields, std::vector<double>{1.0}));
}

QTEST_APPLESS_MAIN(TestMemTableStorage)
#include "test_memtable_storage.moc"
