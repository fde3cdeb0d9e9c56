// Date-times as days since 30/12/1899 and their texts.
#include "DateTime.h"

#include <QtTest>
#include <limits>

using namespace gl;

class TestDateTime : public QObject {
    Q_OBJECT
private slots:
    void serials_data();
    void serials();
    void roundTripsToTheMillisecond_data();
    void roundTripsToTheMillisecond();
    void isoText_data();
    void isoText();
    void dayTexts_data();
    void dayTexts();
    void oneRoundingEverywhere_data();
    void oneRoundingEverywhere();
    void durations();
};

void TestDateTime::serials_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<double>("serial");
    QTest::newRow("zero date-time") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("1 January 1900") << QDateTime(QDate(1900, 1, 1), QTime(0, 0)) << 2.0;
    QTest::newRow("leap day at noon") << QDateTime(QDate(2024, 2, 29), QTime(12, 0)) << 45351.5;
    QTest::newRow("six in the morning") << QDateTime(QDate(2025, 11, 3), QTime(6, 0)) << 45964.25;
    QTest::newRow("before the epoch") << QDateTime(QDate(1899, 12, 29), QTime(0, 0)) << -1.0;
}

void TestDateTime::serials()
{
    QFETCH(QDateTime, when);
    QFETCH(double, serial);
    // QCOMPARE allows doubles a tiny relative difference, while the QDateTime comparison after it
    // is exact to the millisecond.
    QCOMPARE(dt::fromDateTime(when), serial);
    QCOMPARE(dt::toDateTime(serial), when);
    QCOMPARE(dt::toDate(serial), when.date());
    // The time of day is dropped by rounding down, not toward zero. For the row at -1.0 the input
    // is -0.25 and the result must be -1, where truncation would give 0.
    QCOMPARE(dt::dateOnly(std::floor(serial) + 0.75), std::floor(serial));
}

void TestDateTime::roundTripsToTheMillisecond_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::newRow("every 30 s") << QDateTime(QDate(2025, 11, 5), QTime(7, 59, 30));
    QTest::newRow("last second of a day") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59));
    QTest::newRow("milliseconds") << QDateTime(QDate(2030, 6, 1), QTime(13, 14, 15, 999));
}

void TestDateTime::roundTripsToTheMillisecond()
{
    QFETCH(QDateTime, when);
    QCOMPARE(dt::toDateTime(dt::fromDateTime(when)), when);
    // A value a hair below midnight (float noise) is midnight of the next day, not 23:59:59.999+.
    const double nextDay = dt::fromDate(when.date().addDays(1));
    // 1e-10 of a day is about 9 microseconds, so rounding to the nearest millisecond reaches
    // midnight and must carry into the date as well.
    QCOMPARE(dt::toDateTime(nextDay - 1e-10), QDateTime(when.date().addDays(1), QTime(0, 0)));
}

void TestDateTime::isoText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed"); // as written back; empty: not a date-time
    QTest::newRow("date") << "2025-11-03"
                          << "2025-11-03 00:00:00";
    QTest::newRow("minutes") << "2025-11-03 08:15"
                             << "2025-11-03 08:15:00";
    QTest::newRow("seconds with T") << "2025-11-03T08:15:30"
                                    << "2025-11-03 08:15:30";
    // The digits after the point are a decimal fraction of a second: .25 is 250 ms, not 25.
    QTest::newRow("fraction") << "2025-11-03 08:15:30.25"
                              << "2025-11-03 08:15:30.250";
    QTest::newRow("not a day") << "2025-02-30"
                               << "";
    QTest::newRow("hour 24") << "2025-11-03 24:00"
                             << "";
    QTest::newRow("regional text") << "03/11/2025"
                                   << "";
    QTest::newRow("trailing zone") << "2025-11-03 08:15:30Z"
                                   << "";
}

void TestDateTime::isoText()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    const auto v = dt::parseIso(text);
    // A failed QCOMPARE leaves the function, so the text is compared only once both sides agree
    // that the input parses.
    QCOMPARE(v.has_value(), !parsed.isEmpty());
    if (v) QCOMPARE(dt::toIsoText(*v), parsed);
}

void TestDateTime::dayTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("slash");
    QTest::newRow("Italian") << "it_IT"
                             << "03/11/2025";
    QTest::newRow("German dots") << "de_DE"
                                 << "03.11.2025";
    QTest::newRow("Dutch hyphens") << "nl_NL"
                                   << "03-11-2025";
    QTest::newRow("C locale has no separator") << "C"
                                               << "03/11/2025";
}

void TestDateTime::dayTexts()
{
    QFETCH(QString, locale);
    QFETCH(QString, slash);
    // One second before midnight, so a formatter that rounded to the nearest day would print the
    // 4th.
    const double v = dt::fromParts(2025, 11, 3, 23, 59, 59);
    QCOMPARE(dt::formatDmySlash(v, QLocale(locale)), slash);
    QCOMPARE(dt::formatDmyDash(v), QStringLiteral("03-11-2025")); // literal hyphens whatever the region
}

void TestDateTime::oneRoundingEverywhere_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("iso"); // what every form of the value says
    QTest::newRow("a hair below midnight") << dt::fromParts(2024, 3, 1) - 1e-10 << "2024-03-01 00:00:00";
    QTest::newRow("half a millisecond before midnight")
        << dt::fromParts(2024, 2, 29, 23, 59, 59, 999) + 0.49 / 86400000.0 << "2024-02-29 23:59:59.999";
    QTest::newRow("the last half millisecond of 9999") << 2958465.9999999995 << "9999-12-31 23:59:59.999";
    QTest::newRow("before the epoch, a hair below midnight") << -1.0 - 1e-11 << "1899-12-29 00:00:00";
}

void TestDateTime::oneRoundingEverywhere()
{
    // The day of a value is the day its text shows, in every form: the CSV's
    // ISO text, the grid's date-time, the date editors' and summary's date,
    // the day the daily extremes file it under.
    QFETCH(double, value);
    QFETCH(QString, iso);
    QCOMPARE(dt::toIsoText(value), iso);
    const QDateTime t = dt::toDateTime(value);
    QCOMPARE(
        t.toString(t.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        iso);
    const QDate day = QDate::fromString(iso.left(10), Qt::ISODate);
    QCOMPARE(dt::toDate(value), day);
    QCOMPARE(dt::dateOnly(value), dt::fromDate(day));
    QCOMPARE(dt::formatDmyDash(value), day.toString(QStringLiteral("dd-MM-yyyy")));
    const dt::DayTime split = dt::splitMs(value);
    QCOMPARE(double(split.day), dt::fromDate(day));
    QVERIFY(split.ms >= 0 && split.ms < 86400000);
}

void TestDateTime::durations()
{
    QCOMPARE(dt::formatDuration(0), QStringLiteral("0:00:00"));
    QCOMPARE(dt::formatDuration(2700), QStringLiteral("0:45:00"));
    // 97389 = 27 * 3600 + 3 * 60 + 9.
    QCOMPARE(dt::formatDuration(97389), QStringLiteral("27:03:09")); // hours past a day
    // The hours are zero and can't carry the sign, so it has to be written separately.
    QCOMPARE(dt::formatDuration(-5), QStringLiteral("-0:00:05"));
    // The lowest qint64 has no positive counterpart, so plainly negating it would overflow.
    // Divided by 3600 it gives hours starting with 256.
    QCOMPARE(dt::formatDuration(std::numeric_limits<qint64>::min()).left(4), QStringLiteral("-256")); // no overflow
}

QTEST_APPLESS_MAIN(TestDateTime)
#include "test_datetime.moc"
