// Log sources: another source (the demo week as CSV files, here only) read
// through the same value rules gives the table the device files give; and a
// device file read in stretches on several threads gives exactly the table
// one thread gives, errors, warnings and damage included.
#include "DemoLogs.h"
#include "Errors.h"
#include "FileListing.h"
#include "LogFixture.h"
#include "LogImport.h"
#include "LogSource.h"
#include "LogTable.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <sqlite3.h>

using namespace gl;
using namespace gl::devicelog;
using gl::test::at;
using gl::test::LogFolder;
using gl::test::Row;

namespace {

// Every storage row of `t` in storage order, a value per field: "-" for a
// null, "~" before a value that stands in for a missing one, numbers in all
// their digits.
QStringList tableRows(const MemTable &t)
{
    QStringList rows;
    for (int r = 0; r < int(t.order().size()); ++r) {
        QStringList cells;
        for (int f = 0; f < t.fieldCount(); ++f) {
            const QVariant v = t.valueAt(r, f);
            QString cell = t.isNullAt(r, f)                  ? QStringLiteral("-")
                           : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                             : v.toString();
            if (!t.isNullAt(r, f) && t.isMissingAt(r, f)) cell.prepend(QLatin1Char('~'));
            cells << cell;
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

struct Imported {
    std::unique_ptr<MemTable> log = makeLogTable();
    std::unique_ptr<MemTable> minMax = makeMinMaxTable();
    ImportResult r;
};

std::unique_ptr<Imported> importWith(const LogSource &source, const QString &folder)
{
    auto i = std::make_unique<Imported>();
    i->r = importFolder(source, folder, *i->log, *i->minMax);
    return i;
}

// The demo's files as a controller of another make might export them: one
// CSV file per log, a header of column names, a reading a line, an empty
// field for a null. Not a format the program reads: it shows that the value
// rules are the source's to reuse.
class CsvLogSource final : public LogSource {
public:
    QStringList files(const QString &folder) const override
    {
        QStringList names = QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files);
        std::sort(names.begin(), names.end(), naturalLess);
        return names;
    }

    QString read(const LogFile &file, const ReadingRange &, DecodedBlock &block,
                 const std::function<bool()> &full) const override
    {
        QFile f(file.path);
        if (!f.open(QIODevice::ReadOnly)) throw UserError(QStringLiteral("%1: cannot be read").arg(file.shown));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QStringList columns;
        for (const QByteArray &c : lines.value(0).split(',')) columns << QString::fromUtf8(c);
        ReadingCopy copy(columns, QStringLiteral("log"), file.shown);
        struct CsvRow : DeviceRow {
            QList<QByteArray> cells;
            QString valueText(int column) const override { return QString::fromUtf8(cells.value(column)); }
        } row;
        row.values.resize(size_t(columns.size()));
        for (qsizetype l = 1; l < lines.size(); ++l) {
            if (lines[l].isEmpty()) continue;
            row.cells = lines[l].split(',');
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QByteArray &cell = row.cells[c];
                row.values[size_t(c)].kind = cell.isEmpty() ? DeviceValue::Kind::Null : DeviceValue::Kind::Text;
                row.values[size_t(c)].bytes = std::string_view(cell.constData(), size_t(cell.size()));
            }
            copy.decode(row, block);
            if (block.rows == block.capacity() && !full()) return {};
        }
        return copy.lastProdCode();
    }
};

// Writes each logdbN.db of `from` as logdbN.csv into `to`; false when a value
// would need quoting (the demo has none).
bool writeCsv(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : listLogFiles(from)) {
        sqlite3 *db = nullptr;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_open_v2((from + '/' + name).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
                SQLITE_OK ||
            sqlite3_prepare_v2(db, "SELECT * FROM log ORDER BY id", -1, &st, nullptr) != SQLITE_OK)
            return false;
        QByteArray out;
        QByteArrayList header;
        for (int c = 0; c < sqlite3_column_count(st); ++c) header << sqlite3_column_name(st, c);
        out += header.join(',') + '\n';
        bool plain = true;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QByteArrayList cells;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL:
                    cells << QByteArray();
                    break;
                case SQLITE_FLOAT:
                    cells << QByteArray::number(sqlite3_column_double(st, c), 'g', 17);
                    break;
                default:
                    cells << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
                }
                plain = plain && !cells.last().contains(',') && !cells.last().contains('\n');
            }
            out += cells.join(',') + '\n';
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        QFile f(to + '/' + QFileInfo(name).completeBaseName() + QStringLiteral(".csv"));
        if (!plain || !f.open(QIODevice::WriteOnly) || f.write(out) != out.size()) return false;
    }
    return true;
}

// The device files with the stretches a test asks for: `readings` a
// stretch, or the whole file at once (0).
class Stretched final : public LogSource {
public:
    explicit Stretched(int64_t readings) : readings_(readings) {}
    QStringList files(const QString &folder) const override { return device().files(folder); }
    int progressMaximum(const QString &folder) const override { return device().progressMaximum(folder); }
    void check(const LogFile &file) const override { device().check(file); }
    std::vector<ReadingRange> split(const LogFile &file, int64_t) const override
    {
        return readings_ > 0 ? device().split(file, readings_) : std::vector<ReadingRange>{ReadingRange{}};
    }
    QString read(const LogFile &file, const ReadingRange &range, DecodedBlock &block,
                 const std::function<bool()> &full) const override
    {
        return device().read(file, range, block, full);
    }
    QList<ImportWarning> warnings(const LogFile &file) const override { return device().warnings(file); }

private:
    static const LogSource &device() { return sqliteLogSource(); }
    int64_t readings_;
};

QStringList warningLines(const ImportResult &r)
{
    QStringList w;
    for (const ImportWarning &x : r.warnings) w << x.file + QStringLiteral(": ") + x.text;
    return w;
}

QList<Row> readings(int n, const QVariantMap &set = {}, double first = at(2024, 3, 1))
{
    QList<Row> rows;
    for (int i = 0; i < n; ++i) rows << Row{first + i / 2880.0, set, i % 3 != 0};
    return rows;
}

} // namespace

class TestLogSource : public QObject {
    Q_OBJECT
private slots:
    void csvReadsAsTheDeviceFiles();
    void csvValuesFollowTheDeviceRules();
    void stretchesReadAsOneThread_data();
    void stretchesReadAsOneThread();
};

void TestLogSource::csvReadsAsTheDeviceFiles()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("db")), csv = dir.filePath(QStringLiteral("csv"));
    const DemoLogSummary demo = writeDemoLogs(db);
    QVERIFY(writeCsv(db, csv));

    const auto fromDb = importWith(sqliteLogSource(), db);
    const CsvLogSource csvSource;
    const auto fromCsv = importWith(csvSource, csv);
    QVERIFY2(fromDb->r.ok(), qPrintable(fromDb->r.error));
    QVERIFY2(fromCsv->r.ok(), qPrintable(fromCsv->r.error));
    QCOMPARE(fromDb->r.records, demo.readings);
    QCOMPARE(fromCsv->r.files, QStringList({"logdb1.csv", "logdb2.csv", "logdb3.csv"}));
    QCOMPARE(fromCsv->r.progressMaximum, 3);
    QCOMPARE(tableRows(*fromCsv->log), tableRows(*fromDb->log));
    QCOMPARE(tableRows(*fromCsv->minMax), tableRows(*fromDb->minMax));
    QCOMPARE(fromCsv->r.counters.count, fromDb->r.counters.count);
    QCOMPARE(fromCsv->r.compartmentBSeen, fromDb->r.compartmentBSeen);
    QCOMPARE(fromCsv->r.productCode, fromDb->r.productCode);
}

void TestLogSource::csvValuesFollowTheDeviceRules()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("logdb1.csv")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray header = DeviceLogWriter::allColumns().join(',').toUtf8();
    // Two readings: the first with the address as a number, stato_IO_A as
    // text, compartment B by "02"; the second with a value s1 cannot take.
    QByteArrayList first, second;
    for (const QString &c : DeviceLogWriter::allColumns()) {
        const QByteArray v = c == "id"           ? "7"
                             : c == "Data"       ? "2024-05-01 10:00:00"
                             : c == "address"    ? "12"
                             : c == "stato_IO_A" ? "x3"
                             : c == "address_B"  ? "02"
                             : c == "s1_B"       ? "-18.5"
                                                 : "";
        first << v;
        second << (c == "id" ? "8" : c == "s1" ? "warm" : v);
    }
    f.write(header + '\n' + first.join(',') + '\n' + second.join(',') + '\n');
    f.close();

    const CsvLogSource csv;
    const auto i = importWith(csv, dir.path());
    QCOMPARE(i->r.error, QDir::toNativeSeparators(dir.filePath(QStringLiteral("logdb1.csv"))) +
                             QStringLiteral(": row id 8, column s1: 'warm' is not a number"));
    QCOMPARE(i->log->recordCount(), 1);
    MemTable &log = *i->log;
    log.first();
    QCOMPARE(log.asText(log.fieldByName(u"address")), QStringLiteral("12"));
    QCOMPARE(log.asInt(log.fieldByName(u"stato_IO_A")), 0);
    QCOMPARE(log.asFloat(log.fieldByName(u"s1_B")), -18.5);
    QVERIFY(log.isMissingAt(log.currentRow(), log.fieldByName(u"s1")));
    QVERIFY(i->r.compartmentBSeen);
}

void TestLogSource::stretchesReadAsOneThread_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ok");
    QTest::newRow("three files") << "files" << true;
    QTest::newRow("ids with holes, the first negative") << "holes" << true;
    QTest::newRow("readings out of time order") << "rotated" << true;
    QTest::newRow("WAL file whose log lost a commit") << "wal" << true;
    QTest::newRow("a bad value in a later stretch") << "badvalue" << false;
    QTest::newRow("a page in the middle overwritten") << "damaged" << false;
}

void TestLogSource::stretchesReadAsOneThread()
{
    QFETCH(QString, kind);
    QFETCH(bool, ok);
    LogFolder folder;
    const QString name = QStringLiteral("logdb2.db");
    folder.write(QStringLiteral("logdb1.db"), readings(40, {{"prod_code", "FIRST"}}, at(2024, 2, 1)));
    if (kind == "files") {
        folder.write(name, readings(90));
        folder.write(QStringLiteral("logdb3.db"), readings(25, {{"door", 1}}, at(2024, 4, 1)));
    } else if (kind == "holes") {
        QList<Row> rows = readings(120);
        for (int k = 0; k < rows.size(); ++k)
            rows[k].set.insert("id", k < 10 ? -50 + k : k < 50 ? 40 + k * 3 : 1000 + k * 7);
        folder.write(name, rows);
        QVERIFY(gl::test::execSql(folder.file(name), "DELETE FROM log WHERE id BETWEEN 1400 AND 1500"));
    } else if (kind == "rotated") {
        QList<Row> rows = readings(100);
        std::rotate(rows.begin(), rows.begin() + 63, rows.end());
        folder.write(name, rows);
    } else if (kind == "wal") {
        QVERIFY(gl::test::writeWalWithLostFrames(folder, name));
    } else if (kind == "badvalue") {
        QList<Row> rows = readings(100);
        rows[77].set.insert("door", "open");
        folder.write(name, rows);
    } else {
        QList<Row> rows;
        for (int i = 0; i < 3000; ++i)
            rows << Row{at(2024, 8, 2) + i / 2880.0, {{"prod_code", QStringLiteral("P%1").arg(i)}}};
        folder.write(name, rows);
        QVERIFY(gl::test::rewriteFile(folder.file(name), [](QByteArray &bytes) {
            const qsizetype page = (bytes.size() / 4096 / 2) * 4096;
            for (qsizetype i = page; i < page + 4096; ++i) bytes[i] = char((i * 31 + 7) % 256);
        }));
    }
    // The file is shared out, or the case shows nothing.
    LogFile file{folder.file(name), name, name};
    if (kind != "damaged") QVERIFY(sqliteLogSource().split(file, 7).size() > 3);

    const auto whole = importWith(Stretched(0), folder.path());
    const auto stretched = importWith(Stretched(7), folder.path());
    const auto usual = importWith(sqliteLogSource(), folder.path());
    QCOMPARE(whole->r.ok(), ok);
    for (const Imported *i : {stretched.get(), usual.get()}) {
        QCOMPARE(i->r.error, whole->r.error);
        QCOMPARE(i->r.files, whole->r.files);
        QCOMPARE(warningLines(i->r), warningLines(whole->r));
        QCOMPARE(i->r.records, whole->r.records);
        QCOMPARE(tableRows(*i->log), tableRows(*whole->log));
        QCOMPARE(tableRows(*i->minMax), tableRows(*whole->minMax));
        QCOMPARE(i->r.counters.count, whole->r.counters.count);
        QCOMPARE(i->r.compartmentBSeen, whole->r.compartmentBSeen);
        QCOMPARE(i->r.productCode, whole->r.productCode);
        QCOMPARE(gl::test::openFilesUnder(folder.path()), QStringList());
    }
    if (kind == "wal") QCOMPARE(whole->r.warnings.size(), 1);
    if (kind == "damaged") QCOMPARE(whole->r.files, QStringList{"logdb1.db"});
    if (kind == "badvalue") QCOMPARE(whole->r.records, 40 + 77);
}

QTEST_GUILESS_MAIN(TestLogSource)
#include "test_logsource.moc"
