// A log's date-times carry no zone: what the chart's gap labels, the grids'
// date-time texts and the spreadsheet's text dates show must not move with
// the zone the program runs in. ctest runs this under TZ=Europe/Rome (whose
// spring change skips 02:00-03:00 and whose autumn change repeats it) and
// under TZ=UTC.
#include "ChartBands.h"
#include "DateTime.h"

#include <QtTest>

using namespace gl;

class TestTimeZones : public QObject {
    Q_OBJECT
private slots:
    void wallClockShownAsIs_data();
    void wallClockShownAsIs();
};

void TestTimeZones::wallClockShownAsIs_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("label");
    QTest::newRow("spring change: 02:30 is no local time in Rome") << "2024-03-31 01:30:00"
                                                                   << "2024-03-31 02:30:00"
                                                                   << "nessun dato 01:30 - 02:30";
    QTest::newRow("spring change, across the skipped hour") << "2024-03-31 01:59:30"
                                                            << "2024-03-31 03:00:30"
                                                            << "nessun dato 01:59 - 03:00";
    QTest::newRow("autumn change: 02:30 twice in Rome") << "2024-10-27 02:10:00"
                                                        << "2024-10-27 02:50:00"
                                                        << "nessun dato 02:10 - 02:50";
    QTest::newRow("over midnight") << "2024-03-30 23:00:00"
                                   << "2024-03-31 02:15:00"
                                   << "nessun dato 30/03 23:00 - 31/03 02:15";
}

void TestTimeZones::wallClockShownAsIs()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, label);
    const double a = *dt::parseIso(from), b = *dt::parseIso(to);
    QCOMPARE(chart::gapLabel(QStringLiteral("nessun dato"), {0, a, b}), label);
    for (const auto &[v, text] : {std::pair{a, from}, std::pair{b, to}}) {
        const QDateTime t = dt::toDateTime(v);
        QCOMPARE(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), text); // the spreadsheet's text form
        QCOMPARE(dt::fromDateTime(t), v);
        QCOMPARE(dt::toIsoSeconds(v), text);
        // The grids' regional form keeps the reading's clock time.
        QVERIFY2(dt::formatShortDateTime(v).contains(text.mid(12, 7)), qPrintable(dt::formatShortDateTime(v)));
    }
}

QTEST_APPLESS_MAIN(TestTimeZones)
#include "test_time_zones.moc"
