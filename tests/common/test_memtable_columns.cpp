// Reading one field of many rows at once: the same values as reading them one
// by one, across chunk boundaries, for every storage width, with nulls in
// whole words, single bits and at the ends, and past the storage.
#include "MemTable.h"

#include <QtTest>
#include <cmath>

using namespace gl;

class TestMemTableColumns : public QObject {
    Q_OBJECT
private slots:
    void sameAsOneByOne_data();
    void sameAsOneByOne();
    void textEquals();
};

void TestMemTableColumns::sameAsOneByOne_data()
{
    QTest::addColumn<int>("kind"); // 0 tenths, 1 doubles, 2 one-byte ints, 3 two-byte, 4 four-byte, 5 int read as float
    QTest::newRow("tenths") << 0;
    QTest::newRow("doubles") << 1;
    QTest::newRow("one-byte integers") << 2;
    QTest::newRow("two-byte integers") << 3;
    QTest::newRow("four-byte integers") << 4;
    QTest::newRow("integers read as floats") << 5;
}

void TestMemTableColumns::sameAsOneByOne()
{
    QFETCH(int, kind);
    const bool isFloat = kind <= 1;
    MemTable t(QStringLiteral("t"), {{QStringLiteral("v"), isFloat ? FieldType::Float : FieldType::Integer}});
    constexpr int kRows = 140000; // three chunks, the last one partly filled
    for (int i = 0; i < kRows; ++i) {
        t.append();
        // Nulls: a whole word (64 .. 127), single rows, the chunk's first and last slots.
        const bool null = (i >= 64 && i < 128) || i % 1000 == 7 || i == 65535 || i == 65536 || i == kRows - 1;
        if (!null) {
            switch (kind) {
            case 0:
                t.setFloat(0, (i % 500 - 250) / 10.0);
                break;
            case 1:
                t.setFloat(0, i * 0.001 + 1e-9);
                break;
            case 2:
                t.setInt(0, i % 100 - 50);
                break;
            case 3:
                t.setInt(0, i % 30000 - 15000);
                break;
            default:
                t.setInt(0, int32_t(int64_t(i) * 15000 - 7));
                break;
            }
        }
        t.post();
    }
    // Stretches starting and ending anywhere, across chunks, and past the last row.
    const QList<QPair<int, int>> stretches{{0, kRows},     {60, 70},        {65530, 12},
                                           {131000, 9000}, {kRows - 3, 10}, {kRows + 70000, 5}}; // past the last chunk
    for (const auto &[first, count] : stretches) {
        std::vector<double> f(static_cast<size_t>(count));
        std::vector<int32_t> n(static_cast<size_t>(count));
        if (kind != 5 && !isFloat) t.readInts(0, first, count, n.data(), -99);
        else t.readFloats(0, first, count, f.data(), -99.5);
        // As stored tenths: only a column of one-decimal values has them (rows
        // past the store are nulls, which any float column has).
        std::vector<int16_t> tenths(static_cast<size_t>(count));
        const bool asTenths = kind == 0 || (isFloat && first >= kRows);
        QCOMPARE(t.readTenths(0, first, count, tenths.data(), -32768), asTenths);
        for (int k = 0; asTenths && k < count; ++k) {
            const int row = first + k;
            const bool null = row >= kRows || t.isNullAt(row, 0);
            QCOMPARE(tenths[size_t(k)], null ? int16_t(-32768) : int16_t(std::lround(t.floatAt(row, 0) * 10)));
        }
        for (int k = 0; k < count; ++k) {
            const int row = first + k;
            const bool null = row >= kRows || t.isNullAt(row, 0);
            if (kind != 5 && !isFloat) {
                QCOMPARE(n[size_t(k)], null ? -99 : t.intAt(row, 0));
            } else {
                const double want = null ? -99.5 : t.floatAt(row, 0);
                if (std::memcmp(&f[size_t(k)], &want, sizeof want) != 0) // bit for bit
                    QFAIL(qPrintable(QStringLiteral("row %1: %2, not %3").arg(row).arg(f[size_t(k)]).arg(want)));
            }
        }
    }
}

void TestMemTableColumns::textEquals()
{
    MemTable t(QStringLiteral("t"),
               {{QStringLiteral("a"), FieldType::Text, 3}, {QStringLiteral("n"), FieldType::Integer}});
    const QStringList values{"02", "2", "", "020", "02"};
    for (int i = 0; i < values.size() + 1; ++i) {
        t.append();
        if (i < values.size()) t.setText(0, values[i]); // the last row stays null
        t.setInt(1, i == 1 ? 2 : 20);
        t.post();
    }
    std::vector<uint8_t> out(6), past(3, 9);
    t.readTextEquals(0, 5, 3, QStringLiteral("02"), past.data()); // the null row, then past the store
    QCOMPARE(past, std::vector<uint8_t>(3, 0));
    t.readTextEquals(0, 0, 6, QStringLiteral("02"), out.data());
    QCOMPARE(out, std::vector<uint8_t>({1, 0, 0, 0, 1, 0}));
    t.readTextEquals(0, 0, 6, QStringLiteral("absent"), out.data());
    QCOMPARE(out, std::vector<uint8_t>(6, 0));
    t.readTextEquals(1, 0, 6, QStringLiteral("2"), out.data()); // a number's text
    QCOMPARE(out, std::vector<uint8_t>({0, 1, 0, 0, 0, 0}));
}

QTEST_APPLESS_MAIN(TestMemTableColumns)
#include "test_memtable_columns.moc"
