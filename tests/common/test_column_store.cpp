// The column store on its own: values and nulls through chunks and
// widenings, text codes, floats read back bit for bit in whichever form a
// chunk holds them, the conversions between field types, removed rows
// coming back null, and rows compared across chunks of different forms.
#include "ColumnStore.h"
#include "DateTime.h"
#include "Errors.h"

#include <QtTest>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

using namespace gl;

namespace {

enum Field { N, F, W, D, C, T, X, S };

// One field of every type; x is a short text, s an unbounded one.
const std::vector<FieldDef> &fields()
{
    static const std::vector<FieldDef> f = {
        {QStringLiteral("n"), FieldType::Integer},  {QStringLiteral("f"), FieldType::Float},
        {QStringLiteral("w"), FieldType::Integer},  {QStringLiteral("d"), FieldType::Date},
        {QStringLiteral("c"), FieldType::Currency}, {QStringLiteral("t"), FieldType::DateTime},
        {QStringLiteral("x"), FieldType::Text, 4},  {QStringLiteral("s"), FieldType::Text},
    };
    return f;
}

// What row i holds in a big store: every third row leaves f null, w needs
// two bytes from row 70,000 and four from row 140,000, and s has so many
// distinct texts that its codes need two bytes, then four.
int32_t wOf(int i) { return i < 70000 ? i % 100 : (i < 140000 ? 1000 + i % 7 : 100000 + i); }
QString sOf(int i) { return QString::number(i % 40000); }

bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

} // namespace

class TestColumnStore : public QObject {
    Q_OBJECT
private slots:
    void bigStoreKeepsValuesAndNulls();
    void settledNullBitsReadAsBefore();
    void standInsAreMarkedApart();
    void wideningForAnEarlierRow_data();
    void wideningForAnEarlierRow();
    void removedRowComesBackNull_data();
    void removedRowComesBackNull();
    void clearKeepsTheStoreUsable();
    void severalFieldsAsOneByOne_data();
    void severalFieldsAsOneByOne();
    void floatsReadBackExactly_data();
    void floatsReadBackExactly();
    void floatsReadBackBitForBit_data();
    void floatsReadBackBitForBit();
    void nullsRead_data();
    void nullsRead();
    void textIsCutToItsSize_data();
    void textIsCutToItsSize();
    void numbersIntoIntegersNeverOverflow_data();
    void numbersIntoIntegersNeverOverflow();
    void textIntoNumbers_data();
    void textIntoNumbers();
    void rowsCompareAcrossChunkForms();
};

void TestColumnStore::bigStoreKeepsValuesAndNulls()
{
    ColumnStore s(fields());
    const int rows = 200000; // past three chunks
    for (int i = 0; i < rows; ++i) {
        const int row = s.appendRow();
        QCOMPARE(row, i);
        s.setInt(row, N, i);
        if (i % 3) s.setFloat(row, F, i * 0.5);
        s.setInt(row, W, wOf(i));
        s.setText(row, S, sOf(i));
    }
    QCOMPARE(s.rows(), rows);
    for (int i = 0; i < rows; i += 997) {
        QCOMPARE(s.intAt(i, N), i);
        QCOMPARE(s.isNull(i, F), i % 3 == 0);
        QCOMPARE(s.floatAt(i, F), i % 3 ? i * 0.5 : 0.0);
        QCOMPARE(s.intAt(i, W), wOf(i));
        QVERIFY(s.isNull(i, D)); // never set
        QCOMPARE(s.textAt(i, X), QString());
        QCOMPARE(s.textAt(i, S), sOf(i));
    }
    // The values before a widening survive it, and the rows either side of
    // a chunk boundary keep theirs.
    const int edges[] = {127,   128,   32767,  32768,  39999,  65535,  65536,
                         69999, 70000, 131071, 131072, 139999, 140000, rows - 1};
    for (int i : edges) {
        QCOMPARE(s.intAt(i, W), wOf(i));
        QCOMPARE(s.textAt(i, S), sOf(i));
        QCOMPARE(s.intAt(i, N), i);
    }
}

// Full chunks give back the null bits of columns with no null in them: every
// value and null reads as before, and a null set afterwards, a stand-in, a
// removal and a refill still read right.
void TestColumnStore::settledNullBitsReadAsBefore()
{
    ColumnStore s(fields());
    const int rows = 200000;      // three full chunks and part of a fourth
    const int lonelyNull = 70000; // f's only null, in the second chunk
    const auto fill = [&](int from) {
        for (int i = from; i < rows; ++i) {
            s.appendRow();
            s.setInt(i, N, wOf(i));
            if (i != lonelyNull) s.setFloat(i, F, i * 0.25);
        }
    };
    fill(0);
    const size_t before = s.bytes();
    s.settleNulls();
    QVERIFY(s.bytes() < before);
    const auto check = [&](int nullN) {
        for (int i = 0; i < rows; ++i) {
            if (s.isNull(i, N) != (i == nullN) || s.isNull(i, F) != (i == lonelyNull) || !s.isNull(i, D))
                QFAIL(qPrintable(QStringLiteral("row %1: nulls differ").arg(i)));
            if (i != nullN && s.intAt(i, N) != wOf(i)) QFAIL(qPrintable(QStringLiteral("row %1: n").arg(i)));
            if (i != lonelyNull && !sameBits(s.floatAt(i, F), i * 0.25))
                QFAIL(qPrintable(QStringLiteral("row %1: f").arg(i)));
        }
        // Stretches across the chunk edges, and past the last row.
        for (int first : {0, 65530, 69990, 131000, rows - 5}) {
            const int count = 20;
            std::vector<int32_t> ints(count);
            std::vector<double> floats(count);
            std::vector<double> dates(count);
            s.readInts(N, first, count, ints.data(), -7);
            s.readFloats(F, first, count, floats.data(), -0.5);
            s.readFloats(D, first, count, dates.data(), -0.5);
            for (int k = 0; k < count; ++k) {
                const int row = first + k;
                QCOMPARE(ints[size_t(k)], row >= rows || row == nullN ? -7 : wOf(row));
                QVERIFY(sameBits(floats[size_t(k)], row >= rows || row == lonelyNull ? -0.5 : row * 0.25));
                QCOMPARE(dates[size_t(k)], -0.5);
            }
        }
    };
    check(-1);
    // A null into a chunk that gave its bits back, then a value again.
    s.setNull(100, N);
    check(100);
    s.setInt(100, N, wOf(100));
    check(-1);
    s.setMissing(65540, N);
    QVERIFY(s.isMissing(65540, N));
    QVERIFY(!s.isMissing(65541, N));
    QVERIFY(!s.isNull(65540, N));
    s.setInt(65540, N, wOf(65540));
    QVERIFY(!s.isMissing(65540, N));
    // Rows taken back into a settled chunk come back null, and a refill settles again.
    s.removeRowsFrom(60000);
    QCOMPARE(s.rows(), 60000);
    for (int i : {59999, 60000, 65535, 65536, 150000}) {
        QCOMPARE(s.isNull(i, N), i >= 60000);
        QCOMPARE(s.isMissing(i, N), i >= 60000);
    }
    fill(60000);
    s.settleNulls();
    check(-1);
}

void TestColumnStore::wideningForAnEarlierRow_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("integer to two bytes") << int(W) << QVariant(300);
    QTest::newRow("integer to four bytes") << int(W) << QVariant(1 << 20);
    QTest::newRow("tenths to doubles") << int(F) << QVariant(2.75);
    QTest::newRow("text code to two bytes") << int(S) << QVariant(QStringLiteral("new"));
}

// An edit that needs a wider form converts every row of the chunk, the
// rows after the edited one too.
void TestColumnStore::wideningForAnEarlierRow()
{
    QFETCH(int, field);
    QFETCH(QVariant, value);
    ColumnStore s(fields());
    const int rows = 200, edited = 3;
    for (int i = 0; i < rows; ++i) {
        const int row = s.appendRow();
        s.setInt(row, W, i % 100);
        s.setFloat(row, F, i / 10.0);
        s.setText(row, S, QString::number(i % 128)); // codes 0 to 127 fit one byte
    }
    std::vector<QVariant> before;
    for (int i = 0; i < rows; ++i) before.push_back(s.valueAt(i, field));
    s.setValue(edited, field, value);
    QCOMPARE(s.valueAt(edited, field), value);
    for (int i = 0; i < rows; ++i)
        if (i != edited) QVERIFY2(s.valueAt(i, field) == before[size_t(i)], qPrintable(QString::number(i)));
}

void TestColumnStore::removedRowComesBackNull_data()
{
    QTest::addColumn<int>("before");
    QTest::newRow("first row") << 0;
    QTest::newRow("past the first chunk's first size") << 64;
    QTest::newRow("first row of the second chunk") << 65536;
}

// A removed row's slots are null again for the next row, wherever it falls.
void TestColumnStore::removedRowComesBackNull()
{
    QFETCH(int, before);
    ColumnStore s(fields());
    for (int i = 0; i < before; ++i) s.setInt(s.appendRow(), N, i);
    const int row = s.appendRow();
    for (int f = 0; f < s.columnCount(); ++f) s.setValue(row, f, 7);
    s.removeLastRow();
    QCOMPARE(s.rows(), before);
    QCOMPARE(s.appendRow(), row);
    for (int f = 0; f < s.columnCount(); ++f) QVERIFY2(s.isNull(row, f), qPrintable(fields()[size_t(f)].name));
    if (before) QCOMPARE(s.intAt(before - 1, N), before - 1);
}

void TestColumnStore::clearKeepsTheStoreUsable()
{
    ColumnStore s(fields());
    for (int i = 0; i < 1000; ++i) s.setText(s.appendRow(), X, QStringLiteral("abc"));
    QVERIFY(s.bytes() > 0);
    s.clear();
    QCOMPARE(s.rows(), 0);
    QCOMPARE(s.bytes(), size_t(0));
    const int row = s.appendRow();
    QCOMPARE(row, 0);
    QVERIFY(s.isNull(row, X));
    s.setText(row, X, QStringLiteral("zz"));
    QCOMPARE(s.textAt(row, X), QStringLiteral("zz"));
}

void TestColumnStore::severalFieldsAsOneByOne_data()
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
void TestColumnStore::severalFieldsAsOneByOne()
{
    QFETCH(double, number);
    ColumnStore single(fields()), several(fields());
    const std::vector<int> all = {F, N, W, D, C, T, X, S};
    const std::vector<int> some = {N, D, X};
    const int32_t whole = number > 2e9 ? 2000000000 : int32_t(number);

    int row = single.appendRow();
    QCOMPARE(several.appendRow(), row);
    for (int f : all) single.setFloat(row, f, number);
    several.setFloats(row, all, std::vector<double>(all.size(), number));

    row = single.appendRow();
    QCOMPARE(several.appendRow(), row);
    for (int f : some) single.setInt(row, f, whole);
    several.setInts(row, some, std::vector<int32_t>(some.size(), whole));

    for (row = 0; row < 2; ++row)
        for (int f = 0; f < single.columnCount(); ++f) {
            const QByteArray what = fields()[size_t(f)].name.toLatin1() + " row " + QByteArray::number(row);
            QVERIFY2(single.isNull(row, f) == several.isNull(row, f), what.constData());
            QVERIFY2(single.valueAt(row, f) == several.valueAt(row, f), what.constData());
        }
}

void TestColumnStore::floatsReadBackExactly_data()
{
    QTest::addColumn<QList<double>>("values");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("zero then minus zero") << QList<double>{0.0, -0.0, 0.0};
    QTest::newRow("repeated set point then a finer value") << QList<double>{-20.0, -20.0, -20.0, 2.75, -20.0};
    QTest::newRow("repeats around a change") << QList<double>{8.1, 8.1, 8.2, 8.1, 8.1};
    QTest::newRow("not a number after zeros") << QList<double>{0.0, 0.0, nan, 0.0};
    QTest::newRow("edge of the tenths") << QList<double>{3276.7, 3276.7, 3276.8, -3276.7};
    QTest::newRow("two decimals after tenths") << QList<double>{8.1, 8.1, -20.0, 2.75, -3.07, 8.1, 327.67};
    QTest::newRow("two decimals after tenths beyond them") << QList<double>{3276.7, 2.75, 8.1};
    QTest::newRow("edge of the hundredths") << QList<double>{1.25, 327.67, -327.67, 327.68, 1.25};
    QTest::newRow("two decimals then a finer value") << QList<double>{2.37, 2.37, 1.0 / 3.0, 2.37};
    QTest::newRow("two decimals, then minus zero") << QList<double>{0.01, -0.0, 0.0};
    // Date-times in whole seconds take 4 bytes from the start of the chunk's first day.
    const auto at = [](int y, int mo, int d, int h, int mi, int sec, int ms = 0) {
        return dt::fromParts(y, mo, d, h, mi, sec, ms);
    };
    QTest::newRow("seconds of a day and the next") << QList<double>{
        at(2023, 1, 1, 0, 0, 30), at(2023, 1, 1, 0, 0, 0), at(2023, 1, 1, 23, 59, 59), at(2023, 1, 2, 0, 0, 0)};
    QTest::newRow("seconds, then a millisecond")
        << QList<double>{at(2023, 1, 1, 0, 0, 30), at(2023, 1, 1, 0, 0, 31, 1), at(2023, 1, 1, 0, 0, 32)};
    QTest::newRow("seconds after tenths") << QList<double>{8.1, -20.0, 0.0, at(2023, 6, 30, 12, 0, 1), 8.1};
    QTest::newRow("seconds, then minus zero, NaN and infinity")
        << QList<double>{at(2023, 1, 1, 0, 0, 30), -0.0, nan, std::numeric_limits<double>::infinity(), 0.0};
    QTest::newRow("seconds before the first day")
        << QList<double>{at(2023, 1, 1, 12, 0, 0), at(2022, 12, 31, 23, 59, 59), at(1990, 5, 5, 5, 5, 5)};
    QTest::newRow("seconds before the epoch") << QList<double>{-0.5, -1.25, -700000.75, 0.5};
    QTest::newRow("seconds to the edge of 32 bits")
        << QList<double>{at(2000, 1, 1, 0, 0, 0), at(2068, 1, 19, 3, 14, 7), at(1931, 12, 13, 20, 45, 52)};
    QTest::newRow("seconds beyond 32 bits")
        << QList<double>{at(2000, 1, 1, 0, 0, 0), at(2068, 1, 19, 3, 14, 8), at(2000, 1, 1, 0, 0, 1)};
    QTest::newRow("seconds, then a fraction of a second")
        << QList<double>{at(2023, 1, 1, 0, 0, 30), at(2023, 1, 1, 0, 0, 30) + 1e-9, 1.0 / 3.0};
}

// Whatever a chunk holds its values as, each reads back bit for bit.
void TestColumnStore::floatsReadBackExactly()
{
    QFETCH(QList<double>, values);
    ColumnStore s(fields());
    for (double v : values) s.setFloat(s.appendRow(), F, v);
    const int n = int(values.size());
    std::vector<double> stretch(static_cast<size_t>(n));
    s.readFloats(F, 0, n, stretch.data(), -1.0);
    std::vector<int16_t> tenths(static_cast<size_t>(n));
    const bool asTenths = s.readTenths(F, 0, n, tenths.data(), 0);
    for (int row = 0; row < n; ++row) {
        const double v = values[row], got = s.floatAt(row, F);
        if (std::isnan(v)) {
            QVERIFY2(std::isnan(got) && std::isnan(stretch[size_t(row)]), qPrintable(QString::number(row)));
        } else {
            QVERIFY2(sameBits(got, v), qPrintable(QString::number(row)));
            QVERIFY2(sameBits(stretch[size_t(row)], v), qPrintable(QString::number(row)));
            if (asTenths) QVERIFY2(sameBits(tenths[size_t(row)] / 10.0, v), qPrintable(QString::number(row)));
        }
    }
}

void TestColumnStore::floatsReadBackBitForBit_data()
{
    // Each value is stored after a run of one-decimal readings, so it either
    // fits the narrow form or turns the chunk into doubles under their feet.
    QTest::addColumn<double>("value");
    QTest::newRow("one decimal") << -18.5;
    QTest::newRow("largest tenths") << 3276.7;
    QTest::newRow("smallest tenths") << -3276.7;
    QTest::newRow("just outside") << 3276.8;
    QTest::newRow("two decimals") << 4.25;
    QTest::newRow("largest hundredths") << 327.67;
    QTest::newRow("two decimals, negative") << -2.03;
    QTest::newRow("a third") << 1.0 / 3.0;
    QTest::newRow("sum noise") << 0.1 + 0.2;
    QTest::newRow("negative zero") << -0.0;
    QTest::newRow("huge") << 1e300;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("date-time") << 45964.5003472222;
}

void TestColumnStore::floatsReadBackBitForBit()
{
    QFETCH(double, value);
    ColumnStore s(fields());
    const int before = 100, after = 20;
    const auto want = [&](int i) { return i == before ? value : (i % 90 - 45) / 10.0; };
    for (int i = 0; i < before + 1 + after; ++i) s.setFloat(s.appendRow(), F, want(i));
    for (int i = 0; i < s.rows(); ++i) {
        const double got = s.floatAt(i, F);
        QVERIFY2(sameBits(got, want(i)), qPrintable(QStringLiteral("row %1: %2").arg(i).arg(got, 0, 'g', 17)));
    }
    // NaN too, with its null bit clear.
    s.setFloat(0, F, std::nan(""));
    QVERIFY(std::isnan(s.floatAt(0, F)) && !s.isNull(0, F));
}

void TestColumnStore::nullsRead_data()
{
    QTest::addColumn<int>("field");
    QTest::newRow("integer") << int(N);
    QTest::newRow("float") << int(F);
    QTest::newRow("date-time") << int(T);
    QTest::newRow("date") << int(D);
    QTest::newRow("currency") << int(C);
    QTest::newRow("text") << int(X);
}

void TestColumnStore::nullsRead()
{
    QFETCH(int, field);
    ColumnStore s(fields());
    const int row = s.appendRow();
    s.setInt(row, field, 7);
    s.setNull(row, field);
    QVERIFY(s.isNull(row, field));
    QCOMPARE(s.intAt(row, field), 0);
    QCOMPARE(s.floatAt(row, field), 0.0);
    QCOMPARE(s.textAt(row, field), QString());
    QVERIFY(!s.valueAt(row, field).isValid());
    QCOMPARE(dt::toDateTime(s.floatAt(row, field)), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

void TestColumnStore::textIsCutToItsSize_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");
    QTest::newRow("longer") << QVariant(QStringLiteral("abcdef")) << "abcd";
    QTest::newRow("exact") << QVariant(QStringLiteral("wxyz")) << "wxyz";
    QTest::newRow("shorter keeps its blanks") << QVariant(QStringLiteral(" 2")) << " 2";
    QTest::newRow("integer text") << QVariant(12345) << "1234";
    QTest::newRow("float text") << QVariant(2.75) << "2.75";
    QTest::newRow("empty") << QVariant(QString()) << "";
}

void TestColumnStore::textIsCutToItsSize()
{
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    ColumnStore s(fields());
    const int row = s.appendRow();
    s.setValue(row, X, value);
    QCOMPARE(s.textAt(row, X), stored);
}

void TestColumnStore::numbersIntoIntegersNeverOverflow_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("stored");
    QTest::newRow("truncated toward zero") << -3.7 << -3;
    QTest::newRow("huge") << 1e20 << std::numeric_limits<int32_t>::max();
    QTest::newRow("huge negative") << -1e20 << std::numeric_limits<int32_t>::min();
    QTest::newRow("nan") << std::nan("") << 0;
}

void TestColumnStore::numbersIntoIntegersNeverOverflow()
{
    QFETCH(double, value);
    QFETCH(int, stored);
    ColumnStore s(fields());
    const int row = s.appendRow();
    s.setFloat(row, W, value); // into an integer field
    s.setFloat(row, F, value); // a float read as integer
    QCOMPARE(s.intAt(row, W), stored);
    QCOMPARE(s.intAt(row, F), stored);
}

void TestColumnStore::textIntoNumbers_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("stored"); // invalid: the text is refused
    QTest::newRow("integer with blanks") << int(N) << " 12 " << QVariant(12);
    QTest::newRow("fraction into an integer") << int(N) << "-2.9" << QVariant(-2);
    QTest::newRow("float") << int(F) << "4.25" << QVariant(4.25);
    QTest::newRow("date keeps whole days") << int(D) << "45964.75" << QVariant(45964.0);
    QTest::newRow("ISO date-time") << int(T) << "1900-01-02T12:00:00" << QVariant(3.5);
    QTest::newRow("no number") << int(C) << "abc" << QVariant();
    QTest::newRow("empty") << int(N) << "" << QVariant();
}

// A numeric field takes text that is a number or an ISO date-time, and
// refuses any other with an error naming the field; the row keeps its value.
void TestColumnStore::textIntoNumbers()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QVariant, stored);
    ColumnStore s(fields());
    const int row = s.appendRow();
    if (!stored.isValid()) {
        s.setInt(row, field, 5);
        try {
            s.setText(row, field, text);
            QFAIL("the text was taken");
        } catch (const UserError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("'%1'").arg(fields()[size_t(field)].name)), qPrintable(e.text()));
        }
        QCOMPARE(s.intAt(row, field), 5);
        return;
    }
    s.setText(row, field, text);
    QCOMPARE(s.valueAt(row, field), stored);
}

// Rows compare on their values whatever form their chunks hold them in:
// the first chunk keeps tenths and one-byte integers, the second turns into
// doubles and four-byte integers. Nulls come first; equal rows keep their order.
void TestColumnStore::rowsCompareAcrossChunkForms()
{
    ColumnStore s(fields());
    const int rows = 65536 + 200;
    for (int i = 0; i < rows; ++i) {
        const int row = s.appendRow();
        if (i % 50 == 7) continue;                                       // f and n null
        s.setFloat(row, F, (i % 13) / 10.0 + (i == 65600 ? 0.05 : 0.0)); // 65600: the second chunk into doubles
        s.setInt(row, N, i == 65545 ? 1 << 24 : i % 3);                  // 65545: f is 1.2, the largest
    }
    std::vector<int32_t> order(static_cast<size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    const std::vector<int> key = {F, N};
    s.sortRows(order, key);
    for (size_t k = 1; k < order.size(); ++k) {
        const int a = order[k - 1], b = order[k];
        QVERIFY2(!s.rowLess(key, b, a), qPrintable(QStringLiteral("rows %1, %2").arg(a).arg(b)));
        if (s.isNull(b, F)) QVERIFY(s.isNull(a, F));
        else if (!s.isNull(a, F)) QVERIFY(s.floatAt(a, F) <= s.floatAt(b, F));
        if (!s.rowLess(key, a, b)) QVERIFY(a < b); // equal keys: arrival order
    }
    QCOMPARE(s.intAt(order.back(), N), 1 << 24); // 1.2 with the widest second key
    QVERIFY(s.isNull(order.front(), F));
    // A key compares with a row the same way, a key that is no number after every number.
    const int top = order.back();
    QCOMPARE(s.compareKey(F, 1.2, top), 0);
    QVERIFY(s.compareKey(F, 1.15, top) < 0);
    QVERIFY(s.compareKey(F, QStringLiteral("x"), top) > 0);
    QVERIFY(s.compareKey(F, QVariant(), top) < 0);
    QCOMPARE(s.find(N, 1 << 24, order), qsizetype(order.size() - 1));
    QCOMPARE(s.find(N, QStringLiteral("x"), order), qsizetype(-1));
}

// A value that stands in for a missing one keeps its value for every reader,
// is told apart by isMissing and maskMissing, across chunks, and stops
// being one when the field is set again or nulled, or the row is removed.
void TestColumnStore::standInsAreMarkedApart()
{
    ColumnStore s(fields());
    constexpr int kRows = 70000; // two chunks
    for (int i = 0; i < kRows; ++i) {
        const int row = s.appendRow();
        s.setFloat(row, F, 0.0);
        s.setInt(row, N, 0);
        if (i % 1000 == 7) {
            s.setMissing(row, F);
            s.setMissing(row, N);
        }
    }
    QVERIFY(s.isMissing(7, F) && s.isMissing(69007, N));
    QVERIFY(!s.isMissing(8, F) && !s.isNull(7, F));
    QCOMPARE(s.floatAt(7, F), 0.0);
    std::vector<double> d(kRows);
    s.readFloats(F, 0, kRows, d.data(), -1.0);
    QCOMPARE(std::count(d.begin(), d.end(), -1.0), 0); // the plain read sees the values
    s.maskMissing(F, 0, kRows, d.data(), -2.0);
    QCOMPARE(std::count(d.begin(), d.end(), -2.0), 70);
    QCOMPARE(d[69007], -2.0);
    std::vector<int16_t> tenths(100);
    QVERIFY(s.readTenths(F, 65000, 100, tenths.data(), 1));
    s.maskMissing(F, 65000, 100, tenths.data(), int16_t(-1));
    QCOMPARE(tenths[7], int16_t(-1)); // row 65007
    QCOMPARE(tenths[8], int16_t(0));
    std::vector<int32_t> ints(10);
    s.readInts(N, 0, 10, ints.data(), 5);
    s.maskMissing(N, 0, 10, ints.data(), 9);
    QCOMPARE(ints[7], 9);
    QCOMPARE(ints[6], 0);

    s.setFloat(7, F, 0.0); // set again: a reading now
    QVERIFY(!s.isMissing(7, F));
    s.setNull(1007, F); // null: missing as a null is
    QVERIFY(s.isMissing(1007, F) && s.isNull(1007, F));
    s.setFloat(1007, F, 1.5);
    QVERIFY(!s.isMissing(1007, F));
    s.removeLastRow();
    const int again = s.appendRow();
    s.setFloat(again, F, 0.0);
    QVERIFY(!s.isMissing(again, F));
    QVERIFY(s.isMissing(2007, F)); // others keep theirs
}

QTEST_APPLESS_MAIN(TestColumnStore)
#include "test_column_store.moc"
