#include "MemTable.h"

#include <QtTest>

using namespace gl;

class TestMemTable : public QObject {
    Q_OBJECT
private slots:
    void outOfOrderAppendsKeepIndexOrder();
};

void TestMemTable::outOfOrderAppendsKeepIndexOrder()
{
    MemTable t(QStringLiteral("t"), {{QStringLiteral("k"), FieldType::Integer}, {QStringLiteral("v"), FieldType::Text, 3}});
    t.setIndex({QStringLiteral("k")});
    for (int k : {5, 3, 9, 3}) {
        t.append();
        t.setInt(0, k);
        t.setText(1, QStringLiteral("abcd%1").arg(k));
        t.post();
        QCOMPARE(t.asInt(0), k); // a posted row stays current
    }
    QList<int> seen;
    for (t.first(); !t.eof(); t.next()) seen << t.asInt(0);
    QCOMPARE(seen, (QList<int>{3, 3, 5, 9}));
    QCOMPARE(t.asText(1), QStringLiteral("abc"));
}

QTEST_APPLESS_MAIN(TestMemTable)
#include "test_memtable.moc"
