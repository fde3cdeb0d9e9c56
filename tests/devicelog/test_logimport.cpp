// The log import without a window: the reading copy's value rules, the
// episode counters, the daily extremes, which files are read in which order,
// bad files, and device files left as they were.
#include "LogFixture.h"
#include "DeviceValues.h"
#include "LogImport.h"
#include "FileListing.h"
#include "LogTable.h"
#include "Errors.h"
#include "TestSupport.h"

#include <QTest>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace gl;
using namespace gl::devicelog;
using gl::test::at;
using gl::test::LogFolder;
using gl::test::Row;

namespace {

// One import with everything it produced. positions and maximum record the progress calls: maximum
// stays -1 when begin was not called, and positions holds one entry per advance call.
struct Loaded {
    std::unique_ptr<MemTable> log = makeLogTable();
    std::unique_ptr<MemTable> minMax = makeMinMaxTable();
    ImportResult r;
    QList<int> positions;
    int maximum = -1;
};

// Runs one import on fresh tables. Errors come back in r, not as an exception, so the tables can
// be inspected after a failure too.
std::unique_ptr<Loaded> load(const QString &folder)
{
    auto l = std::make_unique<Loaded>();
    ImportProgress p;
    // Captures the Loaded object itself, not the local pointer, so returning l leaves nothing
    // dangling. The callbacks die with p at the end of this function.
    p.begin = [&l = *l](int m) { l.maximum = m; };
    p.advance = [&l = *l](int pos) { l.positions << pos; };
    l->r = importFolder(folder, *l->log, *l->minMax, p);
    return l;
}

QVariant fieldOfFirstRow(MemTable &t, const QString &field)
{
    t.first();
    return t.value(t.fieldByName(field));
}

// Every value of a table in index order, for comparing two imports.
QList<QVariantList> contents(const MemTable &t)
{
    // rowAt() turns an index position into a row, and valueAt() reads that row without moving the
    // current one.
    QList<QVariantList> rows;
    for (int pos = 0; pos < t.recordCount(); ++pos) {
        QVariantList r;
        for (int f = 0; f < t.fieldCount(); ++f) r << t.valueAt(t.rowAt(pos), f);
        rows << r;
    }
    return rows;
}

QMap<QString, QByteArray> folderHashes(const QString &folder)
{
    // Maps each plain file, hidden ones included, to its content hash, so comparing two maps finds
    // changed, added and removed files. QDir leaves FIFOs out unless QDir::System is set, which
    // matters here: hashing one would wait for a writer.
    QMap<QString, QByteArray> h;
    for (const QString &n : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        h.insert(n, gl::test::fileHash(folder + QLatin1Char('/') + n));
    return h;
}

// file is also the index into the file lists of dailyExtremes(). A NaN in ts1 stands for a null
// column, and a null s1B removes compartment B from that reading.
struct ExtRow {
    int file; // 1: logdb1.db, 2: logdb2.db
    double when;
    double ts1, ts2, s1;
    QVariant s1B; // null: a reading without compartment B
};

} // namespace

// Test columns are stored in QVariant, so these types must be known to the metatype system; the
// declaration has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<ExtRow>)
Q_DECLARE_METATYPE(QList<QList<double>>)

class TestLogImport : public QObject {
    Q_OBJECT
private slots:
    void copyRules_data();
    void copyRules();
    void valueTexts_data();
    void valueTexts();
    void counters_data();
    void counters();
    void dailyExtremes_data();
    void dailyExtremes();
    void folderListing_data();
    void folderListing();
    void filesCount();
    void naturalOrder_data();
    void naturalOrder();
    void badFiles_data();
    void badFiles();
    void emptyTable();
    void sameFolderTwice();
    void stopRequested_data();
    void stopRequested();
    void deviceFilesUnchanged_data();
    void deviceFilesUnchanged();
    void missingFileNotCreated();
    void damagedFiles_data();
    void damagedFiles();
    void ordinaryNulls_data();
    void ordinaryNulls();
    void walLosses_data();
    void walLosses();
    void unlistableFolder();
    void folderNameWithUriCharacters();
};

// Each row overwrites some columns of an otherwise ordinary reading and names the one field to
// look at afterwards. The last column tells whether that reading counts as having compartment B.
void TestLogImport::copyRules_data()
{
    QTest::addColumn<QVariantMap>("device"); // columns the row sets
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected"); // invalid: the field is null
    QTest::addColumn<bool>("compartmentB");

    // An invalid QVariant plays both parts: NULL written to the device file and null expected in
    // the table.
    const QVariant null;
    QTest::newRow("address 1") << QVariantMap{{"address", 1}} << "address" << QVariant("1") << true;
    // The field holds three characters, so the fourth digit is lost. A null address becomes 0,
    // while a null prod_code becomes an empty text.
    QTest::newRow("address 1234 cut") << QVariantMap{{"address", 1234}} << "address" << QVariant("123") << true;
    QTest::newRow("address null") << QVariantMap{{"address", null}} << "address" << QVariant("0") << true;
    QTest::newRow("stato_IO_A 12") << QVariantMap{{"stato_IO_A", "12"}} << "stato_IO_A" << QVariant(12) << true;
    // Text that is no whole number gives 0 here, 1.5 included, and the import goes on. In a column
    // such as door, a word stops the import.
    QTest::newRow("stato_IO_A abc") << QVariantMap{{"stato_IO_A", "abc"}} << "stato_IO_A" << QVariant(0) << true;
    QTest::newRow("stato_IO_A empty") << QVariantMap{{"stato_IO_A", ""}} << "stato_IO_A" << QVariant(0) << true;
    QTest::newRow("stato_IO_A null") << QVariantMap{{"stato_IO_A", null}} << "stato_IO_A" << QVariant(0) << true;
    QTest::newRow("stato_IO_A 1.5") << QVariantMap{{"stato_IO_A", "1.5"}} << "stato_IO_A" << QVariant(0) << true;
    QTest::newRow("address_B 02 kept") << QVariantMap{{"address_B", "02"}} << "address_B" << QVariant("02") << true;
    // Exactly the text 02 switches compartment B on. Rows further down try near misses: a missing
    // zero, an integer, a blank in front, a digit too many, an empty text and null. Each counts as
    // no compartment B, and the B readings are then null, not 0.
    QTest::newRow("address_B 02 reads B")
        << QVariantMap{{"address_B", "02"}, {"s1_B", -19.5}} << "s1_B" << QVariant(-19.5) << true;
    QTest::newRow("address_B 02, null B value")
        << QVariantMap{{"address_B", "02"}, {"s1_B", null}} << "s1_B" << QVariant(0.0) << true;
    QTest::newRow("address_B 02, null door_B") << QVariantMap{{"door_B", null}} << "door_B" << QVariant(0) << true;
    QTest::newRow("address_B 2") << QVariantMap{{"address_B", "2"}} << "s1_B" << null << false;
    QTest::newRow("address_B integer 2") << QVariantMap{{"address_B", 2}} << "s1_B" << null << false;
    QTest::newRow("address_B blank 02") << QVariantMap{{"address_B", " 02"}} << "door_B" << null << false;
    QTest::newRow("address_B 020") << QVariantMap{{"address_B", "020"}} << "eventi_B" << null << false;
    QTest::newRow("address_B empty") << QVariantMap{{"address_B", ""}} << "rh_B" << null << false;
    QTest::newRow("address_B null") << QVariantMap{{"address_B", null}} << "address_B" << QVariant("") << false;
    QTest::newRow("address_B long cut") << QVariantMap{{"address_B", "0234"}} << "address_B" << QVariant("023")
                                        << false;
    // Twenty-five P and five X: only the P may remain, which shows that the end is cut and not the
    // start.
    QTest::newRow("prod_code 30 chars") << QVariantMap{{"prod_code", QString(30, 'P').replace(25, 5, "XXXXX")}}
                                        << "prod_code" << QVariant(QString(25, 'P')) << true;
    QTest::newRow("prod_code null") << QVariantMap{{"prod_code", null}} << "prod_code" << QVariant("") << true;
    // The file holds 1, but the table field stays null even though compartment B is present.
    QTest::newRow("assenza_rete_B never read")
        << QVariantMap{{"assenza_rete_B", 1}} << "assenza_rete_B" << null << true;
    QTest::newRow("TS1 null") << QVariantMap{{"TS1", null}} << "TS1" << QVariant(0.0) << true;
    QTest::newRow("door null") << QVariantMap{{"door", null}} << "door" << QVariant(0) << true;
    QTest::newRow("Data null") << QVariantMap{{"Data", null}} << "Data" << QVariant(0.0) << true;
    QTest::newRow("Data date only") << QVariantMap{{"Data", "2024-03-05"}} << "Data" << QVariant(at(2024, 3, 5, 0))
                                    << true;
    QTest::newRow("Data HH:MM") << QVariantMap{{"Data", "2024-03-05 10:20"}} << "Data"
                                << QVariant(at(2024, 3, 5, 10, 20)) << true;
    QTest::newRow("Data T seconds") << QVariantMap{{"Data", "2024-03-05T10:20:30"}} << "Data"
                                    << QVariant(at(2024, 3, 5, 10, 20, 30)) << true;
    QTest::newRow("Data fraction") << QVariantMap{{"Data", "2024-03-05 10:20:30.25"}} << "Data"
                                   << QVariant(dt::fromParts(2024, 3, 5, 10, 20, 30, 250)) << true;
    QTest::newRow("Data leap day") << QVariantMap{{"Data", "2024-02-29 00:00:00"}} << "Data"
                                   << QVariant(at(2024, 2, 29, 0)) << true;
    // A number in Data is taken as a day count as it stands: 45356.75 is 5 March 2024, 18:00.
    QTest::newRow("Data days as REAL") << QVariantMap{{"Data", 45356.75}} << "Data" << QVariant(45356.75) << true;
    QTest::newRow("Data days as INTEGER") << QVariantMap{{"Data", 45356}} << "Data" << QVariant(45356.0) << true;
    QTest::newRow("integer as text") << QVariantMap{{"watt", "412"}} << "watt" << QVariant(412) << true;
    // The fraction is cut off, not rounded: 412.9 gives 412, not 413.
    QTest::newRow("integer from REAL") << QVariantMap{{"watt", 412.9}} << "watt" << QVariant(412) << true;
    QTest::newRow("float as text") << QVariantMap{{"s1", " 7.25 "}} << "s1" << QVariant(7.25) << true;
    QTest::newRow("float from INTEGER") << QVariantMap{{"s1", 7}} << "s1" << QVariant(7.0) << true;
    // 4294967295 has all 32 low bits set, which as a signed 32-bit number is -1. The event column
    // takes it without a range error, and the counters then treat the negative value as no event.
    QTest::newRow("event code high bit") << QVariantMap{{"eventi_A", qint64(4294967295LL)}} << "eventi_A"
                                         << QVariant(-1) << true;
    QTest::newRow("event code negative") << QVariantMap{{"eventi_monitor", -2}} << "eventi_monitor" << QVariant(-2)
                                         << true;
}

void TestLogImport::copyRules()
{
    QFETCH(QVariantMap, device);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    QFETCH(bool, compartmentB);
    LogFolder folder;
    folder.write(QStringLiteral("logdb1.db"), {Row{at(2024, 3, 5), device}});
    auto l = load(folder.path());
    QVERIFY2(l->r.ok(), qPrintable(l->r.error));
    QCOMPARE(l->log->recordCount(), 1);
    QCOMPARE(l->r.compartmentBSeen, compartmentB);
    const QVariant v = fieldOfFirstRow(*l->log, field);
    if (!expected.isValid()) {
        QVERIFY2(v.isNull(), qPrintable(v.toString()));
    } else {
        // Null and type are checked apart from the value, because QVariant compares numbers across
        // types and 412 would equal 412.0.
        QVERIFY(!v.isNull());
        QCOMPARE(v.typeId(), expected.typeId());
        QCOMPARE(v, expected);
    }
}

// Four readers share this table. Date, decimal and integer refuse bad text and yield no value;
// stato has no refusal and falls back to 0.
void TestLogImport::valueTexts_data()
{
    QTest::addColumn<QString>("kind"); // date, decimal, integer, stato
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected"); // invalid: not accepted

    const QVariant no;
    QTest::newRow("date") << "date"
                          << "2024-12-31" << QVariant(at(2024, 12, 31, 0));
    QTest::newRow("date blank time") << "date"
                                     << "2024-12-31 23:59:59" << QVariant(at(2024, 12, 31, 23, 59, 59));
    // Digits past the third are dropped: 123456789 gives 123 ms.
    QTest::newRow("date nine fraction digits")
        << "date"
        << "2024-01-01T00:00:00.123456789" << QVariant(dt::fromParts(2024, 1, 1, 0, 0, 0, 123));
    // Days are checked against the calendar: 2023 is no leap year, and 1900 is none either, being
    // divisible by 100 but not by 400.
    QTest::newRow("date Feb 29 of a non-leap year") << "date"
                                                    << "2023-02-29" << no;
    QTest::newRow("date 1900 not leap") << "date"
                                        << "1900-02-29" << no;
    // Hours end at 23, and a zone letter, a two-digit year, a bare dot or a second blank is
    // refused as well. Such text in Data stops an import instead of loading a guessed date.
    QTest::newRow("date hour 24") << "date"
                                  << "2024-01-01 24:00" << no;
    QTest::newRow("date zone") << "date"
                               << "2024-01-01T10:00:00Z" << no;
    QTest::newRow("date short year") << "date"
                                     << "24-01-01" << no;
    QTest::newRow("date dot without digits") << "date"
                                             << "2024-01-01 10:00:00." << no;
    QTest::newRow("date two blanks") << "date"
                                     << "2024-01-01  10:00" << no;
    QTest::newRow("date day first") << "date"
                                    << "01/01/2024" << no;
    QTest::newRow("decimal") << "decimal"
                             << " -4.5e1 " << QVariant(-45.0);
    // A plus sign and a missing leading zero are allowed, but one sign at most: +-5 is refused.
    QTest::newRow("decimal plus") << "decimal"
                                  << "+.5" << QVariant(0.5);
    QTest::newRow("decimal plus minus") << "decimal"
                                        << "+-5" << no;
    QTest::newRow("decimal comma") << "decimal"
                                   << "4,5" << no;
    // The number parsers of the C and C++ libraries take inf and nan, so refusing them needs a
    // check of its own.
    QTest::newRow("decimal inf") << "decimal"
                                 << "inf" << no;
    QTest::newRow("decimal nan") << "decimal"
                                 << "nan" << no;
    QTest::newRow("decimal hex") << "decimal"
                                 << "0x10" << no;
    QTest::newRow("decimal empty") << "decimal"
                                   << "" << no;
    QTest::newRow("integer") << "integer"
                             << " 42 " << QVariant(qint64(42));
    QTest::newRow("integer fraction") << "integer"
                                      << "42.5" << no;
    QTest::newRow("integer too long") << "integer"
                                      << "99999999999999999999" << no;
    QTest::newRow("stato plus") << "stato"
                                << "+7" << QVariant(7);
    // A leading blank gives 0 here, whereas the integer reader skips blanks.
    QTest::newRow("stato blank") << "stato"
                                 << " 7" << QVariant(0);
    // One above the largest 32-bit value, 2147483647: it becomes 0, not a negative number.
    QTest::newRow("stato out of range") << "stato"
                                        << "2147483648" << QVariant(0);
    QTest::newRow("stato minus") << "stato"
                                 << "-12" << QVariant(-12);
}

void TestLogImport::valueTexts()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    const QByteArray u = text.toUtf8();
    // A view with an explicit length, not a terminated string; u owns the bytes and must outlive
    // t.
    const std::string_view t(u.constData(), size_t(u.size()));
    QVariant got;
    if (kind == "date") {
        if (auto d = dt::parseIso(t)) got = *d;
        // The same reader given the window's text agrees.
        const auto other = dt::parseIso(QStringView(text));
        QCOMPARE(other.has_value(), got.isValid());
        if (other) QCOMPARE(*other, got.toDouble());
    } else if (kind == "decimal") {
        if (auto d = parseDecimal(t)) got = *d;
    } else if (kind == "integer") {
        if (auto i = parseInteger(t)) got = qint64(*i);
    } else {
        got = textToIntOrZero(t);
    }
    QCOMPARE(got, expected);
}

// A run of n neighbouring readings with a positive value counts (n + 1) / 2, rounded down, and the
// runs are added up. In the worked example the runs are three and two long: 2 + 1 = 3.
void TestLogImport::counters_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QList<int>>("values"); // in posting order
    QTest::addColumn<int>("split");         // first values in logdb1.db, the rest in logdb2.db; 0: one file
    QTest::addColumn<int>("expected");

    QTest::newRow("worked example") << "door" << QList<int>{0, 1, 1, 1, 0, 1, 1, 0} << 0 << 3;
    QTest::newRow("run of four") << "door" << QList<int>{1, 1, 1, 1} << 0 << 2;
    QTest::newRow("alternating") << "door_B" << QList<int>{1, 0, 1, 0, 1} << 0 << 3;
    QTest::newRow("single reading") << "assenza_rete" << QList<int>{1} << 0 << 1;
    QTest::newRow("value 5 like 1") << "door" << QList<int>{5} << 0 << 1;
    QTest::newRow("run of two") << "eventi_A" << QList<int>{0, 8, 8} << 0 << 1;
    QTest::newRow("run of five") << "eventi_monitor" << QList<int>{3, 3, 3, 3, 3} << 0 << 3;
    // INT32_MIN is negative, so it splits the values into runs of one and three: 1 + 2 = 3. If it
    // were merely skipped, a run of four would give 2.
    QTest::newRow("high bit is no event and ends a run") << "eventi_B" << QList<int>{4, INT32_MIN, 4, 4, 4} << 0 << 3;
    QTest::newRow("negative values") << "eventi_A" << QList<int>{-1, -5, 0} << 0 << 0;
    // Cut as 0, 1, 1 | 1, 1, 0: the second file continues the run, and four readings give 2.
    QTest::newRow("run across files") << "door" << QList<int>{0, 1, 1, 1, 1, 0} << 3 << 2;
    // The 0 opening the second file ends the run of three: 2 + 1 = 3.
    QTest::newRow("run ends at file end") << "assenza_rete" << QList<int>{1, 1, 1, 0, 1} << 3 << 3;
}

void TestLogImport::counters()
{
    QFETCH(QString, field);
    QFETCH(QList<int>, values);
    QFETCH(int, split);
    QFETCH(int, expected);
    LogFolder folder;
    QList<Row> first, second;
    for (int i = 0; i < values.size(); ++i) {
        // One minute apart, so posting order and date order are the same, also across the two
        // files.
        Row r{at(2024, 5, 1, 10, i)};
        r.set.insert(field, values[i]);
        r.set.insert(QStringLiteral("id"), i + 1);
        (split && i >= split ? second : first) << r;
    }
    folder.write(QStringLiteral("logdb1.db"), first);
    if (!second.isEmpty()) folder.write(QStringLiteral("logdb2.db"), second);
    auto l = load(folder.path());
    QVERIFY2(l->r.ok(), qPrintable(l->r.error));

    // The position in this list is taken as the counter's number, so the order must be that of
    // EpisodeCounters, as must the order of labelOf below.
    const QStringList fields = {"door", "door_B", "assenza_rete", "eventi_A", "eventi_monitor", "eventi_B"};
    const int kind = int(fields.indexOf(field));
    // The other counters must stay 0, so a value counted under the wrong column is noticed.
    for (int k = 0; k < EpisodeCounters::KindCount; ++k)
        QCOMPARE(l->r.counters.count[size_t(k)], k == kind ? expected : 0);

    const auto labels = counterLabelTexts(l->r.counters);
    const QStringList labelOf = {"lbMinutiAperturaVanoA", "lbMinutiAperturaVanoB", "lbTotaleBlackOUT",
                                 "lbTotaleEventiA",       "lbTotaleEventiMONITOR", "lbTotaleEventiB"};
    // The first two kinds are doors and show time, 30 seconds per count: 3 reads 90 sec. The
    // others show the bare count.
    for (const auto &[name, text] : labels)
        if (name == labelOf[kind])
            QCOMPARE(text, kind < 2 ? QString::number(expected * 30) + " sec" : QString::number(expected));
}

void TestLogImport::dailyExtremes_data()
{
    QTest::addColumn<QList<ExtRow>>("readings");
    QTest::addColumn<QList<QList<double>>>("days"); // day, TS1 min/max, TS2 min/max, S1 min/max, S1B min/max

    const double d1 = dt::fromParts(2024, 6, 1), d2 = dt::fromParts(2024, 6, 2), d3 = dt::fromParts(2024, 6, 3);
    // The first reading sets minimum and maximum alike. Starting from 0 would give the negative
    // TS2 a maximum of 0.
    QTest::newRow("first reading of a day") << QList<ExtRow>{{1, at(2024, 6, 1, 8), 3.5, -17, 4.25, -18.5}}
                                            << QList<QList<double>>{{d1, 3.5, 3.5, -17, -17, 4.25, 4.25, -18.5, -18.5}};
    // A reading at exactly 00:00:00 belongs to the new day.
    QTest::newRow("day boundary") << QList<ExtRow>{{1, at(2024, 6, 1, 23, 59, 30), 1, 2, 3, -20},
                                                   {1, at(2024, 6, 2, 0, 0, 0), 5, 6, 7, -21}}
                                  << QList<QList<double>>{{d1, 1, 1, 2, 2, 3, 3, -20, -20},
                                                          {d2, 5, 5, 6, 6, 7, 7, -21, -21}};
    // TS1 4, 2 and 6 give 2 and 6: the second file widens the row of the first instead of starting
    // another for the same day.
    QTest::newRow("one day across files") << QList<ExtRow>{{1, at(2024, 6, 1, 9), 4, -16, 5, -18},
                                                           {1, at(2024, 6, 1, 10), 2, -15, 6, -19},
                                                           {2, at(2024, 6, 1, 11), 6, -18, 3, -17}}
                                          << QList<QList<double>>{{d1, 2, 6, -18, -15, 3, 6, -19, -17}};
    // Read in the order 3, 1, 2 June, yet the rows come out by day.
    QTest::newRow("files out of date order")
        << QList<ExtRow>{{1, at(2024, 6, 3, 9), 1, 1, 1, -1},
                         {2, at(2024, 6, 1, 9), 2, 2, 2, -2},
                         {2, at(2024, 6, 2, 9), 3, 3, 3, -3}}
        << QList<QList<double>>{
               {d1, 2, 2, 2, 2, 2, 2, -2, -2}, {d2, 3, 3, 3, 3, 3, 3, -3, -3}, {d3, 1, 1, 1, 1, 1, 1, -1, -1}};
    QTest::newRow("no compartment B gives zeros")
        << QList<ExtRow>{{1, at(2024, 6, 1, 9), 4, -16, 5, {}}, {1, at(2024, 6, 1, 10), 3, -17, 6, {}}}
        << QList<QList<double>>{{d1, 3, 4, -17, -16, 5, 6, 0, 0}};
    // A missing compartment B takes part as 0. It becomes the maximum on the first day, over -18,
    // and the minimum on the second, under 3.
    QTest::newRow("day mixing with and without B")
        << QList<ExtRow>{{1, at(2024, 6, 1, 9), 4, -16, 5, -18},
                         {1, at(2024, 6, 1, 10), 4, -16, 5, {}},
                         {1, at(2024, 6, 2, 9), 4, -16, 5, {}},
                         {1, at(2024, 6, 2, 10), 4, -16, 5, 3}}
        << QList<QList<double>>{{d1, 4, 4, -16, -16, 5, 5, -18, 0}, {d2, 4, 4, -16, -16, 5, 5, 0, 3}};
    // NaN makes dailyExtremes() write a null; read as 0, it becomes the minimum below 4.
    QTest::newRow("null TS1 takes part as 0")
        << QList<ExtRow>{{1, at(2024, 6, 1, 9), 4, 1, 1, 1}, {1, at(2024, 6, 1, 10), qQNaN(), 1, 1, 1}}
        << QList<QList<double>>{{d1, 0, 4, 1, 1, 1, 1, 1, 1}};
}

void TestLogImport::dailyExtremes()
{
    QFETCH(QList<ExtRow>, readings);
    QFETCH(QList<QList<double>>, days);
    LogFolder folder;
    // Indexed by ExtRow::file, which is 1 or 2, so slot 0 stays empty.
    QList<Row> files[3];
    for (const ExtRow &e : readings) {
        Row r{e.when,
              {{"TS1", qIsNaN(e.ts1) ? QVariant() : QVariant(e.ts1)}, {"TS2", e.ts2}, {"s1", e.s1}},
              !e.s1B.isNull()};
        if (!e.s1B.isNull()) r.set.insert(QStringLiteral("s1_B"), e.s1B);
        files[e.file] << r;
    }
    folder.write(QStringLiteral("logdb1.db"), files[1]);
    if (!files[2].isEmpty()) folder.write(QStringLiteral("logdb2.db"), files[2]);
    auto l = load(folder.path());
    QVERIFY2(l->r.ok(), qPrintable(l->r.error));
    MemTable &mm = *l->minMax;
    QCOMPARE(mm.recordCount(), int(days.size()));
    for (int pos = 0; pos < mm.recordCount(); ++pos)
        for (int f = 0; f < 9; ++f) QCOMPARE(mm.floatAt(mm.rowAt(pos), f), days[pos][f]);
}

// The maximum counts the .db files of the folder, log files or not and hidden ones too, whereas
// only names matching logdb*.db are read.
void TestLogImport::folderListing_data()
{
    QTest::addColumn<QStringList>("logs");     // written as device logs
    QTest::addColumn<QStringList>("others");   // written as a few bytes
    QTest::addColumn<QStringList>("expected"); // files read, in order
    QTest::addColumn<int>("maximum");          // the progress bar's maximum

    // mylogdb.db has logdb inside its name but not at the start, so it is only counted.
    QTest::newRow("three logs, two other .db files")
        << QStringList{"logdb1.db", "logdb2.db", "logdb3.db", "other.db", "mylogdb.db"} << QStringList{}
        << QStringList{"logdb1.db", "logdb2.db", "logdb3.db"} << 5;
    // Matching ignores letter case, and the ending must be .db itself: -journal, .bak and .db.bak
    // are neither read nor counted.
    QTest::newRow("upper case, journal and backups")
        << QStringList{"LOGDB7.DB"} << QStringList{"logdb8.db-journal", "logdb7.bak", "logdb9.db.bak", "notes.txt"}
        << QStringList{"LOGDB7.DB"} << 1;
    QTest::newRow("natural order") << QStringList{"logdb10.db", "logdb2.db", "logdb1.db", "logdb_extra.db"}
                                   << QStringList{}
                                   << QStringList{"logdb1.db", "logdb2.db", "logdb10.db", "logdb_extra.db"} << 4;
    QTest::newRow("hidden .db counted") << QStringList{"logdb1.db"} << QStringList{".cache.db"}
                                        << QStringList{"logdb1.db"} << 2;
    // importFolder() reports no error for a folder without log files, and the maximum is still
    // set.
    QTest::newRow("no log file") << QStringList{} << QStringList{"other.db"} << QStringList{} << 1;
}

void TestLogImport::folderListing()
{
    QFETCH(QStringList, logs);
    QFETCH(QStringList, others);
    QFETCH(QStringList, expected);
    QFETCH(int, maximum);
    LogFolder folder;
    int n = 0;
    for (const QString &name : logs) {
        ++n;
        // Each file carries its own name as product code, so the product code of the result tells
        // which file was read last.
        folder.write(name, {Row{at(2024, 7, n), {{"prod_code", name}}}});
    }
    for (const QString &name : others) folder.writeBytes(name, {});
    auto l = load(folder.path());
    QVERIFY2(l->r.ok(), qPrintable(l->r.error));
    QCOMPARE(l->r.files, expected);
    QCOMPARE(l->maximum, maximum);
    QList<int> positions;
    // One step per file read, counted from 1. With other .db files present, the last step stays
    // below the maximum.
    for (int i = 1; i <= expected.size(); ++i) positions << i;
    QCOMPARE(l->positions, positions);
    QCOMPARE(l->log->recordCount(), int(expected.size()));
    // No file read means no product code at all, which differs from an empty one.
    QCOMPARE(l->r.productCode.has_value(), !expected.isEmpty());
    if (!expected.isEmpty()) QCOMPARE(*l->r.productCode, expected.last());
}

void TestLogImport::filesCount()
{
    LogFolder folder;
    for (const char *n : {"a.db", ".hidden.db", "B.DB", "x.txt", "a.db-journal"}) folder.writeBytes(n, "x");
    folder.makeFolder(QStringLiteral("sub.db"));
    // Counted are a.db, .hidden.db and B.DB. The folder sub.db is not, although its name fits the
    // pattern.
    QCOMPARE(GetFilesCount(folder.path(), QStringLiteral("*.db")), 3);
    QCOMPARE(GetFilesCount(folder.path() + QLatin1Char('/'), QStringLiteral("*.db")), 3);
    QCOMPARE(GetFilesCount(folder.path(), QStringLiteral("?.db")), 2);
    QCOMPARE(GetFilesCount(folder.path() + QStringLiteral("/none"), QStringLiteral("*.db")), 0);
}

void TestLogImport::naturalOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::newRow("2 before 10") << "logdb2.db"
                                 << "logdb10.db";
    // After the common logdb, a dot stands against a digit and goes first.
    QTest::newRow("plain name before numbered") << "logdb.db"
                                                << "logdb1.db";
    QTest::newRow("letter case ignored") << "LOGDB3.db"
                                         << "logdb4.db";
    QTest::newRow("leading zeros by value") << "logdb007.db"
                                            << "logdb8.db";
    // Names equal but for case still need one fixed order, or the reading order could depend on
    // how the folder lists them.
    QTest::newRow("equal names ordered all the same") << "LOGDB1.DB"
                                                      << "logdb1.db";
    QTest::newRow("dates in names") << "logdb_2024_9_30.db"
                                    << "logdb_2024_10_01.db";
}

// Sorting needs a strict order: two names must not precede each other both ways, and no name may
// precede itself.
void TestLogImport::naturalOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QVERIFY(naturalLess(a, b));
    QVERIFY(!naturalLess(b, a));
    QVERIFY(!naturalLess(a, a));
}

// kept tells how far the import got. 3 means that logdb2.db failed before its first row; 4 means
// that its first row was loaded and the second, row id 2, stopped it.
void TestLogImport::badFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("message"); // parts of the error text
    QTest::addColumn<int>("kept");            // readings still loaded

    QTest::newRow("not SQLite") << "garbage" << QStringList{"file is not a database"} << 3;
    QTest::newRow("no log table") << "nolog" << QStringList{"no such table: log"} << 3;
    QTest::newRow("missing column") << "nocolumn" << QStringList{"Field 'TS2' not found in table 'log'"} << 3;
    QTest::newRow("missing id column") << "noid" << QStringList{"Field 'id' not found"} << 3;
    QTest::newRow("bad date") << "baddate" << QStringList{"row id 2", "column Data", "'yesterday'", "date"} << 4;
    QTest::newRow("impossible date") << "feb30" << QStringList{"row id 2", "column Data", "'2024-02-30 10:00:00'"} << 4;
    QTest::newRow("text in integer column")
        << "badint" << QStringList{"row id 2", "column door", "'open'", "number"} << 4;
    QTest::newRow("text in float column") << "badfloat" << QStringList{"row id 2", "column s1", "'4,5'", "number"} << 4;
    QTest::newRow("blob in float column") << "blob" << QStringList{"row id 2", "column TS1", "binary data"} << 4;
    // The first row says 00 and needs no B columns; the second has compartment B, so the missing
    // column shows only there.
    QTest::newRow("compartment B without its columns")
        << "nobcolumns" << QStringList{"row id 2", "compartment B", "'s1_B' not found"} << 4;
    QTest::newRow("folder named like a log file") << "folder" << QStringList{"is a folder"} << 3;
    QTest::newRow("infinity in a float column")
        << "inf" << QStringList{"row id 2", "column s1", "'Inf'", "finite number"} << 4;
    QTest::newRow("minus infinity") << "-inf" << QStringList{"row id 2", "column TS1", "'-Inf'", "finite number"} << 4;
    // 10485760 is 10 * 1024 * 1024. The message quotes the beginning and gives the length, which
    // keeps it short.
    QTest::newRow("value of 10 MB quoted in part")
        << "huge" << QStringList{"row id 2", "column door", "'xxxxxxxxxx", "... (10485760 characters)"} << 4;
    QTest::newRow("a view named log") << "view" << QStringList{"'log' is a view, not a table"} << 3;
    // Opening a FIFO for reading waits for a writer, so the kind of file has to be checked before
    // it is opened, for the -journal beside it as well.
    QTest::newRow("FIFO named like a log file") << "fifo" << QStringList{"not a regular file"} << 3;
    QTest::newRow("FIFO as its -journal") << "fifojournal" << QStringList{"-journal: not a regular file"} << 3;
    QTest::newRow("zero-byte file") << "empty" << QStringList{"the file is empty"} << 3;
    // SQLite would roll such a journal back and so write to the device file; the import reports it
    // and leaves both files unchanged.
    QTest::newRow("hot journal beside it") << "hot" << QStringList{"unfinished write", "left as it is"} << 3;
}

void TestLogImport::badFiles()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, message);
    QFETCH(int, kept);
    LogFolder folder;
    folder.write(QStringLiteral("logdb1.db"), {Row{at(2024, 8, 1, 9)}, Row{at(2024, 8, 1, 10)},
                                               Row{at(2024, 8, 1, 11), {{"prod_code", "FIRST"}, {"door", 1}}}});
    const QString bad = QStringLiteral("logdb2.db");
    // Puts the given value into the middle one of three rows. The good row after it must not be
    // loaded either.
    const auto badRow = [&](const QString &col, const QVariant &v) {
        folder.write(bad, {Row{at(2024, 8, 2, 9)}, Row{at(2024, 8, 2, 10), {{col, v}}}, Row{at(2024, 8, 2, 11)}});
    };
    if (kind == "garbage") {
        folder.writeBytes(bad, QByteArray("this is a text file that happens to be called logdb2.db\n").repeated(40));
    } else if (kind == "nolog") {
        // A valid SQLite database that has a table, but none named log. The local connection ends
        // with this branch, before the import opens the file.
        sql::Connection c;
        c.params() << "DriverID=SQLite"
                   << "Database=" + folder.file(bad);
        c.exec(QStringLiteral("CREATE TABLE readings (id INTEGER PRIMARY KEY)"));
    } else if (kind == "nocolumn" || kind == "noid") {
        QStringList cols = DeviceLogWriter::allColumns();
        cols.removeAll(kind == "noid" ? QStringLiteral("id") : QStringLiteral("TS2"));
        folder.write(bad, {Row{at(2024, 8, 2, 9)}}, cols);
    } else if (kind == "nobcolumns") {
        // Keeps address_B but drops the other columns of group 2, so a row can claim compartment B
        // without having its values.
        QStringList cols;
        for (const LogField &f : logFields())
            if (f.group != 2 || QLatin1String(f.name) == QLatin1String("address_B"))
                cols << QString::fromLatin1(f.name);
        folder.write(bad, {Row{at(2024, 8, 2, 9), {{"address_B", "00"}}}, Row{at(2024, 8, 2, 10)}}, cols);
    } else if (kind == "baddate") {
        badRow("Data", "yesterday");
    } else if (kind == "feb30") {
        badRow("Data", "2024-02-30 10:00:00");
    } else if (kind == "badint") {
        badRow("door", "open");
    } else if (kind == "badfloat") {
        badRow("s1", "4,5");
    } else if (kind == "blob") {
        badRow("TS1", QByteArray("\x01\x02\x03", 3));
    } else if (kind == "folder") {
        folder.makeFolder(bad);
    } else if (kind == "inf") {
        badRow("s1", qInf());
    } else if (kind == "-inf") {
        badRow("TS1", -qInf());
    } else if (kind == "huge") {
        badRow("door", QString(10 * 1024 * 1024, 'x'));
    } else if (kind == "view") {
        // 4 KB whose view would produce readings without end.
        QVERIFY(gl::test::execSql(folder.file(bad), "CREATE VIEW log AS WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL "
                                                    "SELECT id + 1 FROM n) SELECT * FROM n"));
    } else if (kind == "fifo" || kind == "fifojournal") {
        // The database beside the FIFO must be good, so that the journal alone is the cause.
        if (kind == "fifojournal") badRow("door", 1);
        QCOMPARE(::mkfifo(QFile::encodeName(folder.file(kind == "fifo" ? bad : bad + "-journal")).constData(), 0600),
                 0);
    } else if (kind == "empty") {
        folder.writeBytes(bad, {});
        // A filled -wal beside the file does not change the finding: zero bytes are still reported
        // as empty.
        folder.writeBytes(bad + "-wal", "not empty");
    } else if (kind == "hot") {
        QVERIFY(gl::test::writeHotJournal(folder, bad));
    }
    // A good third file; the counts below show that the import stops before it.
    folder.write(QStringLiteral("logdb3.db"), {Row{at(2024, 8, 3, 9)}});

    const QMap<QString, QByteArray> before = folderHashes(folder.path());
    auto l = load(folder.path());
    QVERIFY(!l->r.ok());
    QVERIFY2(l->r.error.contains(QDir::toNativeSeparators(folder.file(bad))), qPrintable(l->r.error.left(500)));
    QVERIFY2(l->r.error.size() < 400, qPrintable(l->r.error.left(500)));
    QCOMPARE(folderHashes(folder.path()), before);
    for (const QString &part : message) QVERIFY2(l->r.error.contains(part), qPrintable(l->r.error));
    // What was read before the error stays; the file after it is not read.
    QCOMPARE(l->log->recordCount(), kept);
    QCOMPARE(l->log->state(), MemTable::State::Browse);
    // A file is listed only when read to its end, so logdb2.db is missing even where one of its
    // readings was kept.
    QCOMPARE(l->r.files, QStringList{"logdb1.db"});
    QCOMPARE(l->r.productCode.value_or(QString()), QStringLiteral("FIRST"));
    QCOMPARE(l->r.counters.doorA(), 1);
    // The kept reading of logdb2.db adds 2 August to 1 August.
    QCOMPARE(l->minMax->recordCount(), kept > 3 ? 2 : 1);
    QVERIFY(!l->log->controlsDisabled());
    // The files must be closed on the error path too.
    QCOMPARE(gl::test::openFilesUnder(folder.path()), QStringList());
    // The current row is the last reading appended.
    QCOMPARE(l->log->asFloat(l->log->fieldByName(u"Data")), kept > 3 ? at(2024, 8, 2, 9) : at(2024, 8, 1, 11));
}

void TestLogImport::emptyTable()
{
    LogFolder folder;
    folder.write(QStringLiteral("logdb1.db"), {Row{at(2024, 8, 1, 9), {{"prod_code", "ONE"}}}});
    // The log table is there but has no rows, which is no error.
    folder.write(QStringLiteral("logdb2.db"), {});
    auto l = load(folder.path());
    QVERIFY2(l->r.ok(), qPrintable(l->r.error));
    QCOMPARE(l->log->recordCount(), 1);
    QCOMPARE(l->r.files, (QStringList{"logdb1.db", "logdb2.db"}));
    // The last file decides, even without rows: the code is present and empty, and ONE does not
    // stay.
    QCOMPARE(l->r.productCode, std::optional<QString>(QString()));
    const DateRange d = tailDateRange(*l->log);
    QCOMPARE(d.from, at(2024, 8, 1, 9));
    QCOMPARE(d.to, at(2024, 8, 1, 9));

    LogFolder none;
    auto e = load(none.path());
    QVERIFY(e->r.ok());
    // No file was read, so the optional itself is unset; the date range of an empty table is 0 to
    // 0.
    QVERIFY(!e->r.productCode);
    QCOMPARE(tailDateRange(*e->log).from, 0.0);
    QCOMPARE(tailDateRange(*e->log).to, 0.0);
}

void TestLogImport::sameFolderTwice()
{
    LogFolder folder;
    QList<Row> rows;
    // i / 20 puts 20 readings each on 1 and 2 September. The door is 0 at every third reading, and
    // every second reading lacks compartment B, so the compared tables hold door runs as well as
    // nulls.
    for (int i = 0; i < 40; ++i) rows << Row{at(2024, 9, 1 + i / 20, 8, i), {{"door", i % 3 ? 1 : 0}}, i % 2 == 0};
    folder.write(QStringLiteral("logdb1.db"), rows);
    folder.write(QStringLiteral("logdb2.db"), rows); // the same readings again: read twice
    auto once = load(folder.path());
    QVERIFY(once->r.ok());
    QCOMPARE(once->log->recordCount(), 80);
    // A second run on the same tables replaces the first one.
    once->r = importFolder(folder.path(), *once->log, *once->minMax);
    // Fresh tables give the reference; equal contents show that nothing of the earlier run is left
    // in the reused ones.
    auto twice = load(folder.path());
    QCOMPARE(contents(*once->log), contents(*twice->log));
    QCOMPARE(contents(*once->minMax), contents(*twice->minMax));
    QCOMPARE(once->r.counters.count, twice->r.counters.count);
    // Rows stand in Data, Ora order: each reading next to its copy.
    const int data = once->log->fieldByName(u"Data");
    for (int pos = 1; pos < 80; ++pos)
        QVERIFY(once->log->floatAt(once->log->rowAt(pos - 1), data) <= once->log->floatAt(once->log->rowAt(pos), data));
}

void TestLogImport::stopRequested_data()
{
    QTest::addColumn<int>("filesBeforeStop"); // files read to their end before the stop is asked for
    QTest::newRow("before any reading") << 0;
    QTest::newRow("after the first file") << 1;
}

void TestLogImport::stopRequested()
{
    QFETCH(int, filesBeforeStop);
    LogFolder folder;
    QList<Row> rows;
    for (int i = 0; i < 40; ++i) rows << Row{at(2024, 9, 1, 8, i), {{"door", i % 2}}};
    for (int f = 1; f <= 3; ++f) folder.write(QStringLiteral("logdb%1.db").arg(f), rows);
    auto log = makeLogTable();
    auto minMax = makeMinMaxTable();
    int read = 0;
    ImportProgress progress;
    progress.fileRead = [&](const QString &) { ++read; };
    progress.stopRequested = [&] { return read >= filesBeforeStop; };
    const ImportResult r = importFolder(folder.path(), *log, *minMax, progress);
    QVERIFY(r.stopped);
    QVERIFY(!r.ok());
    QCOMPARE(r.files.size(), filesBeforeStop);
    QCOMPARE(log->recordCount(), 40 * filesBeforeStop);
    QCOMPARE(r.records, 40 * filesBeforeStop);
    QCOMPARE(gl::test::openFilesUnder(folder.path()), QStringList());

    // Never asked to stop: the whole folder.
    progress.stopRequested = [] { return false; };
    const ImportResult whole = importFolder(folder.path(), *log, *minMax, progress);
    QVERIFY(whole.ok());
    QVERIFY(!whole.stopped);
    QCOMPARE(log->recordCount(), 120);
}

void TestLogImport::deviceFilesUnchanged_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("records");
    QTest::newRow("rollback journal") << "rollback" << 3;
    QTest::newRow("WAL") << "wal" << 3;
    QTest::newRow("WAL, read-only folder") << "wal-ro" << 3;
    // Three readings are in the database and two more only in the -wal file, so 5 shows that both
    // are read.
    QTest::newRow("WAL with readings still in the -wal file") << "wal-log" << 5;
}

void TestLogImport::deviceFilesUnchanged()
{
    QFETCH(QString, mode);
    QFETCH(int, records);
    LogFolder folder;
    const QList<Row> rows = {Row{at(2024, 10, 1, 9)}, Row{at(2024, 10, 1, 10)}, Row{at(2024, 10, 2, 9)}};
    if (mode == "wal-log") {
        // A copy taken while the controller had readings not yet checkpointed.
        LogFolder staging;
        // Made in another folder, because only copies may reach the one that is imported.
        staging.write(QStringLiteral("logdb1.db"), rows, DeviceLogWriter::allColumns(), true);
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(staging.file("logdb1.db").toUtf8().constData(), &db), SQLITE_OK);
        // Switching off the automatic checkpoint keeps the new commit in the -wal file. Ids 1 and
        // 2 are copied as 101 and 102, so they cannot clash with existing keys.
        QCOMPARE(sqlite3_exec(db,
                              "PRAGMA wal_autocheckpoint=0; CREATE TEMP TABLE t AS SELECT * FROM log WHERE id < 3;"
                              "UPDATE t SET id = id + 100; INSERT INTO log SELECT * FROM t;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // Copied while db is still open: when the last connection closes, SQLite checkpoints and
        // deletes the -wal file.
        QVERIFY(QFile::copy(staging.file("logdb1.db"), folder.file("logdb1.db")));
        QVERIFY(QFile::copy(staging.file("logdb1.db-wal"), folder.file("logdb1.db-wal")));
        sqlite3_close(db);
        QVERIFY(QFileInfo(folder.file("logdb1.db-wal")).size() > 0);
    } else {
        folder.write(QStringLiteral("logdb1.db"), rows, DeviceLogWriter::allColumns(), mode != "rollback");
    }
    const QMap<QString, QByteArray> before = folderHashes(folder.path());
    const bool readOnly = mode == "wal-ro";
    const auto dirPerms = QFile::permissions(folder.path());
    if (readOnly) {
        // Without write permission SQLite can create no -wal or -shm beside the database, so the
        // import has to manage without them.
        QFile::setPermissions(folder.file("logdb1.db"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    auto l = load(folder.path());
    // Put back before the first check that may return, or the temporary folder could not be
    // removed.
    if (readOnly) QFile::setPermissions(folder.path(), dirPerms);
    QVERIFY2(l->r.ok(), qPrintable(l->r.error));
    QCOMPARE(l->log->recordCount(), records);

    QMap<QString, QByteArray> after = folderHashes(folder.path());
    // Reading through a -wal file needs SQLite's shared-memory index beside it.
    if (mode == "wal-log") after.remove(QStringLiteral("logdb1.db-shm"));
    QCOMPARE(after, before);
}

void TestLogImport::missingFileNotCreated()
{
    LogFolder folder;
    // SQLite normally creates a missing database on opening; read-only mode must raise an error
    // instead.
    sql::Connection c(QStringLiteral("SQLConnectionImport"), sql::Connection::Mode::ReadOnly);
    c.params() << "DriverID=SQLite"
               << "Database=" + folder.file("logdb1.db");
    QVERIFY_THROWS_EXCEPTION(gl::UserError, c.open());
    QVERIFY(!QFileInfo::exists(folder.file("logdb1.db")));
    QVERIFY(QDir(folder.path()).isEmpty());
}

void TestLogImport::folderNameWithUriCharacters()
{
    // The read-only open goes through an SQLite URI: such characters must reach the file system as they are.
    LogFolder folder;
    // In a URI, % begins an escape, # a fragment and ? the parameters. Left unescaped, they would
    // cut or alter the path, and another file would be looked for.
    const QString sub = QStringLiteral("50% #1 ?x=&y");
    folder.makeFolder(sub);
    folder.write(sub + QStringLiteral("/logdb1.db"), {Row{at(2024, 1, 2)}}, DeviceLogWriter::allColumns(), true);
    auto l = load(folder.file(sub));
    QVERIFY2(l->r.ok(), qPrintable(l->r.error));
    QCOMPARE(l->log->recordCount(), 1);
    // The database is in WAL mode, so this also shows that no -wal or -shm stays behind.
    QCOMPARE(QDir(folder.file(sub)).entryList(QDir::Files), QStringList{"logdb1.db"});
}

void TestLogImport::damagedFiles_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::newRow("random bytes") << "random"
                                  << "file is not a database";
    QTest::newRow("cut to half") << "truncated"
                                 << "the file is cut short";
    QTest::newRow("a page in the middle overwritten") << "page"
                                                      << "malformed";
}

void TestLogImport::damagedFiles()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    LogFolder folder;
    folder.write(QStringLiteral("logdb1.db"), {Row{at(2024, 8, 1, 9)}});
    const QString bad = folder.file(QStringLiteral("logdb2.db"));
    QList<Row> rows;
    // 2880 half-minutes make a day, so the readings are 30 seconds apart and run a little past one
    // day.
    for (int i = 0; i < 3000; ++i)
        rows << Row{at(2024, 8, 2) + i / 2880.0, {{"prod_code", QStringLiteral("P%1").arg(i)}}};
    folder.write(QStringLiteral("logdb2.db"), rows);
    // The file must span more than 100 pages of 4096 bytes, so that its middle lies well inside
    // the table.
    QVERIFY(QFileInfo(bad).size() > 100 * 4096);
    QVERIFY(gl::test::rewriteFile(bad, [&](QByteArray &bytes) {
        if (damage == "random") {
            // A fixed formula, so each run damages the file in the same way. The SQLite header is
            // overwritten too, hence the different message.
            for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919 + 13) % 251);
        } else if (damage == "truncated") {
            // The header still matches, but half of the file behind it is gone.
            bytes.truncate(bytes.size() / 2);
        } else {
            // A leaf page of the table, well after the first rows.
            const qsizetype page = (bytes.size() / 4096 / 2) * 4096;
            // Dividing by 4096 first and multiplying back lands on a page start: 301 pages give
            // page 150, at byte 614400.
            for (qsizetype i = page; i < page + 4096; ++i) bytes[i] = char((i * 31 + 7) % 256);
        }
    }));
    const QByteArray hash = gl::test::fileHash(bad);

    auto l = load(folder.path());
    QVERIFY(!l->r.ok());
    QVERIFY2(l->r.error.startsWith(QDir::toNativeSeparators(bad) + QLatin1Char(':')), qPrintable(l->r.error));
    QVERIFY2(l->r.error.contains(message), qPrintable(l->r.error));
    // The number of kept readings is not checked, since rows before the damage may load.
    QCOMPARE(l->r.files, QStringList{"logdb1.db"});
    QCOMPARE(l->log->state(), MemTable::State::Browse);
    QCOMPARE(gl::test::openFilesUnder(folder.path()), QStringList());
    QCOMPARE(gl::test::fileHash(bad), hash);
}

// Nulls are ordinary values and must not be mistaken for damage, whatever the form of the table.
void TestLogImport::ordinaryNulls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("records");
    QTest::newRow("rows of nulls only, no primary key") << "allnull" << 3;
    QTest::newRow("prod_code and address_B null twice running") << "nulltexts" << 3;
    QTest::newRow("table without rowid") << "withoutrowid" << 3;
}

void TestLogImport::ordinaryNulls()
{
    QFETCH(QString, kind);
    QFETCH(int, records);
    LogFolder folder;
    const QString file = folder.file(QStringLiteral("logdb1.db"));
    if (kind == "allnull") {
        // Columns without types or keys, and rows in which even id is null.
        const QByteArray sqlText = "CREATE TABLE log (" + DeviceLogWriter::allColumns().join(", ").toUtf8() +
                                   "); INSERT INTO log DEFAULT VALUES; INSERT INTO log DEFAULT VALUES;"
                                   "INSERT INTO log DEFAULT VALUES;";
        QVERIFY(gl::test::execSql(file, sqlText.constData()));
    } else {
        QList<Row> rows;
        for (int i = 0; i < records; ++i)
            rows << Row{at(2024, 8, 1, 9, i),
                        {{"prod_code", QVariant()}, {"address_B", QVariant()}, {"address", QVariant()}}};
        // Only the withoutrowid case writes here; it needs a normal table to take the schema and
        // rows from.
        LogFolder staging;
        (kind == "withoutrowid" ? staging : folder).write(QStringLiteral("logdb1.db"), rows);
        if (kind == "withoutrowid") {
            sql::Connection c(QString(), sql::Connection::Mode::ReadOnly);
            c.params() << "DriverID=SQLite"
                       << "Database=" + staging.file("logdb1.db");
            sql::Statement q(c, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'log'"));
            q.open();
            // Reuses the stored CREATE statement, so the columns stay the same. WITHOUT ROWID
            // requires the table to have a primary key.
            const QString create = q.fieldText(QStringLiteral("sql")) + QStringLiteral(" WITHOUT ROWID");
            c.close();
            // The first statement creates the table in logdb1.db; the attached staging file then
            // supplies the rows.
            const QByteArray sqlText =
                (create + QStringLiteral("; ATTACH '%1' AS s; INSERT INTO log SELECT * FROM s.log;")
                              .arg(staging.file("logdb1.db")))
                    .toUtf8();
            QVERIFY(gl::test::execSql(file, sqlText.constData()));
        }
    }
    const QByteArray hash = gl::test::fileHash(file);
    auto l = load(folder.path());
    QVERIFY2(l->r.ok(), qPrintable(l->r.error));
    QCOMPARE(l->log->recordCount(), records);
    QCOMPARE(l->r.productCode, std::optional<QString>(QString()));
    QVERIFY(!l->r.compartmentBSeen);
    // asText() reads the current row, so the table is first moved to a known one.
    l->log->first();
    QCOMPARE(l->log->asText(l->log->fieldByName(u"address_B")), QString());
    QCOMPARE(l->log->asText(l->log->fieldByName(u"address")), QStringLiteral("0"));
    QCOMPARE(gl::test::fileHash(file), hash);
}

// The counts follow from the commits that can still be read: 3 readings in the database and 3 more
// for each of two commits make 9 when intact. With frames left over it is 3 + 5 * 3 + 1 = 19, and
// with a damaged header only the 3 of the database remain.
void TestLogImport::walLosses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("warning"); // empty: none
    QTest::newRow("a damaged commit") << "lost" << 6 << "frames of the log were not read";
    QTest::newRow("every commit intact") << "intact" << 9 << "";
    QTest::newRow("frames left from before a checkpoint") << "stale" << 19 << "";
    QTest::newRow("damaged header") << "header" << 3 << "header is damaged";
}

void TestLogImport::walLosses()
{
    QFETCH(QString, kind);
    QFETCH(int, records);
    QFETCH(QString, warning);
    LogFolder folder;
    const QString name = QStringLiteral("logdb1.db");
    const QList<Row> rows = {Row{at(2024, 10, 1, 9)}, Row{at(2024, 10, 1, 10)}, Row{at(2024, 10, 2, 9)}};
    // Each INSERT commits by itself. Adding 100 to the ids before each one keeps the keys unique:
    // 1, then 101, then 201. The UPDATE works on a temporary table and adds nothing to the -wal
    // file.
    const char *twoCommits =
        "CREATE TEMP TABLE t AS SELECT * FROM log; UPDATE t SET id = id + 100;"
        "INSERT INTO log SELECT * FROM t; UPDATE t SET id = id + 100; INSERT INTO log SELECT * FROM t;";
    const auto none = [](QByteArray &) {};
    if (kind == "lost") {
        QVERIFY(gl::test::writeWalWithLostFrames(folder, name));
    } else if (kind == "intact") {
        QVERIFY(gl::test::writeWalCopy(folder, name, rows, twoCommits, none));
    } else if (kind == "stale") {
        // Five commits, a checkpoint, then one commit that starts the log anew over the old frames.
        QByteArray sqlText = "CREATE TEMP TABLE t AS SELECT * FROM log;";
        for (int i = 0; i < 5; ++i) sqlText += "UPDATE t SET id = id + 100; INSERT INTO log SELECT * FROM t;";
        // Once the checkpoint has copied the frames, the next commit starts again at the head of
        // the -wal file, and older frames remain behind it with outdated salts. They are already
        // in the database, so no warning may appear.
        sqlText +=
            "PRAGMA wal_checkpoint(PASSIVE); UPDATE t SET id = id + 100; INSERT INTO log SELECT * FROM t LIMIT 1;";
        QVERIFY(gl::test::writeWalCopy(folder, name, rows, sqlText.constData(), none));
    } else {
        // Byte 20 lies in the 32-byte WAL header, which is protected by a checksum. One flipped
        // bit makes the header invalid, and SQLite then ignores the frames after it.
        QVERIFY(gl::test::writeWalCopy(folder, name, rows, twoCommits, [](QByteArray &b) { b[20] = char(b[20] ^ 1); }));
    }
    QVERIFY(QFileInfo(folder.file(name + "-wal")).size() > 0);
    const QMap<QString, QByteArray> before = folderHashes(folder.path());
    auto l = load(folder.path());
    QVERIFY2(l->r.ok(), qPrintable(l->r.error));
    QCOMPARE(l->log->recordCount(), records);
    if (warning.isEmpty()) {
        QCOMPARE(l->r.warnings.size(), 0);
    } else {
        QCOMPARE(l->r.warnings.size(), 1);
        const ImportWarning &w = l->r.warnings[0];
        // file is the bare name, while text opens with the full path.
        QCOMPARE(w.file, name + QStringLiteral("-wal"));
        QVERIFY2(w.text.startsWith(QDir::toNativeSeparators(folder.file(name + "-wal")) + ": "), qPrintable(w.text));
        QVERIFY2(w.text.contains(warning), qPrintable(w.text));
    }
    QMap<QString, QByteArray> after = folderHashes(folder.path());
    // SQLite may build this index when it reads through a -wal file; apart from it nothing may
    // differ.
    after.remove(name + QStringLiteral("-shm"));
    QCOMPARE(after, before);
}

void TestLogImport::unlistableFolder()
{
    LogFolder folder;
    folder.write(QStringLiteral("logdb1.db"), {Row{at(2024, 8, 1, 9)}});
    const auto perms = QFile::permissions(folder.path());
    QFile::setPermissions(folder.path(), QFileDevice::ExeOwner | QFileDevice::WriteOwner);
    // Root lists the folder despite the missing read bit; the test then cannot make its case and
    // is skipped.
    const bool listable = !QDir(folder.path()).entryList(QDir::Files).isEmpty();
    std::unique_ptr<Loaded> l;
    QString thrown;
    if (!listable) {
        l = load(folder.path());
        // importFolder() returns the failure in its result, whereas requireLogFiles() throws; both
        // messages must begin alike.
        try {
            requireLogFiles(folder.path());
        } catch (const gl::UserError &e) {
            thrown = e.text();
        }
    }
    // Permissions return before the skip and the checks, since each of these can leave the
    // function.
    QFile::setPermissions(folder.path(), perms);
    if (listable) QSKIP("root lists every folder (the command-line corpus covers it as another user)");
    const QString expected = QDir::toNativeSeparators(folder.path()) + QStringLiteral(": cannot list the folder: ");
    QVERIFY2(l->r.error.startsWith(expected), qPrintable(l->r.error));
    QVERIFY2(thrown.startsWith(expected), qPrintable(thrown));
    QCOMPARE(l->log->recordCount(), 0);
}

QTEST_GUILESS_MAIN(TestLogImport)
#include "test_logimport.moc"
