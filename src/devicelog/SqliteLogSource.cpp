// The controller's own log files as a log source: logdb*.db, table `log`.
#include "Errors.h"
#include "FileListing.h"
#include "LogSource.h"
#include "NativeName.h"
#include "Sqlite.h"
#include "StructureCheck.h"
#include "WalCheck.h"

#include <sqlite3.h>

#include <cmath>
#include <optional>

#include <sys/stat.h>

namespace gl::devicelog {

namespace {

// Controllers number their readings one by one, so a span of ids is about as
// many readings; a file whose ids jump far is still read in no more stretches
// than this, each its own connection.
constexpr int kMostStretches = 1024;

bool statIs(const QString &path, mode_t type)
{
    struct stat st {};
    return ::stat(bytesFromName(path).constData(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

std::string_view bytesOf(const unsigned char *p, int n)
{
    return p ? std::string_view(reinterpret_cast<const char *>(p), size_t(n)) : std::string_view();
}

// The statement's current row as the copy reads it.
class StatementRow : public DeviceRow {
public:
    StatementRow(sqlite3_stmt *st, const std::vector<ReadingCopy::Use> &use) : st_(st)
    {
        values.resize(use.size());
        for (size_t c = 0; c < use.size(); ++c)
            if (use[c] != ReadingCopy::Use::None) read_.push_back({int(c), use[c] == ReadingCopy::Use::Text});
    }

    void fill()
    {
        for (const auto &[c, asText] : read_) {
            sqlite3_value *v = sqlite3_column_value(st_, c);
            DeviceValue &d = values[size_t(c)];
            switch (sqlite3_value_type(v)) {
            case SQLITE_NULL:
                d.kind = DeviceValue::Kind::Null;
                break;
            case SQLITE_INTEGER:
                d.kind = DeviceValue::Kind::Integer;
                d.integer = sqlite3_value_int64(v);
                break;
            case SQLITE_FLOAT:
                d.kind = DeviceValue::Kind::Real;
                d.real = sqlite3_value_double(v);
                break;
            case SQLITE_TEXT:
                d.kind = DeviceValue::Kind::Text;
                d.bytes = bytesOf(sqlite3_value_text(v), sqlite3_value_bytes(v));
                continue;
            default:
                d.kind = DeviceValue::Kind::Blob;
                d.bytes = bytesOf(static_cast<const unsigned char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
                continue;
            }
            // SQLite's own text of a number (and no bytes for a null).
            d.bytes = asText ? bytesOf(sqlite3_value_text(v), sqlite3_value_bytes(v)) : std::string_view();
        }
    }

    QString valueText(int column) const override
    {
        sqlite3_value *v = sqlite3_column_value(st_, column);
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
        return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
    }

private:
    sqlite3_stmt *st_;
    std::vector<std::pair<int, bool>> read_; // column, with its text
};

class SqliteLogSource final : public LogSource {
public:
    QStringList files(const QString &folder) const override { return listLogFiles(folder); }
    int progressMaximum(const QString &folder) const override { return GetFilesCount(folder, QStringLiteral("*.db")); }

    void check(const LogFile &file) const override
    {
        sql::Connection conn(QStringLiteral("SQLConnectionCheck"), sql::Connection::Mode::ReadOnly);
        try {
            if (!statIs(file.path, S_IFREG)) return;
            openDeviceFile(conn, file.path);
        } catch (const std::exception &) {
            return; // the read meets the same and says it
        }
        // The check visits each page once, as a read does (see there): at
        // SQLite's default of 2 MB a connection, the page cache would stay
        // behind in the checking thread's malloc arena, freed but held, for
        // the rest of the import. A file whose schema cannot be read makes
        // this fail; the check then meets the same and says it.
        try {
            conn.exec(QStringLiteral("PRAGMA cache_size = -256"));
        } catch (const std::exception &) {}
        requireSoundStructure(conn);
    }

    std::vector<ReadingRange> split(const LogFile &file, int64_t readings) const override
    {
        if (readings < 1 || !statIs(file.path, S_IFREG)) return {ReadingRange{}};
        try {
            sql::Connection conn(QStringLiteral("SQLConnectionSplit"), sql::Connection::Mode::ReadOnly);
            openDeviceFile(conn, file.path);
            // Nothing of the file is prepared before it is known to be an
            // ordinary table (the read refuses views and virtual tables).
            sql::Prepared kind(conn.handle(), QStringLiteral("SELECT type FROM pragma_table_list WHERE schema = "
                                                             "'main' AND name = 'log' COLLATE NOCASE"));
            if (!kind.step() || kind.value(0).toString() != QLatin1String("table")) return {ReadingRange{}};
            // Only a table whose `id` is its rowid is shared out: its ids are
            // unique integers, a range of them is a seek, and the ranges read
            // one after the other give exactly the rows in `id` order. Asked of
            // SQLite's own plan, whatever the schema's text says.
            sql::Prepared plan(
                conn.handle(),
                QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM log WHERE id BETWEEN 1 AND 2 ORDER BY id"));
            int steps = 0;
            bool byRowid = false;
            while (plan.step()) {
                const QString detail = plan.value(3).toString();
                ++steps;
                byRowid = detail.contains(QLatin1String("USING INTEGER PRIMARY KEY")) &&
                          !detail.contains(QLatin1String("TEMP B-TREE"));
            }
            if (steps != 1 || !byRowid) return {ReadingRange{}};
            // Each end on its own: SQLite finds a lone min() or max() of the
            // rowid at one end of the tree, but both in one query make it
            // visit every page of the table (and fill this connection's
            // page cache, which the reading thread's malloc arena then keeps).
            sql::Prepared low(conn.handle(), QStringLiteral("SELECT min(id) FROM log"));
            sql::Prepared high(conn.handle(), QStringLiteral("SELECT max(id) FROM log"));
            if (!low.step() || !high.step()) return {ReadingRange{}};
            const QVariant lo = low.value(0), hi = high.value(0);
            if (lo.typeId() != QMetaType::LongLong || hi.typeId() != QMetaType::LongLong) return {ReadingRange{}};
            const int64_t first = lo.toLongLong(), last = hi.toLongLong();
            // The span of ids, not the count of rows: holes only make some ranges thinner.
            const double span = double(last) - double(first) + 1.0;
            if (span > 1e15) return {ReadingRange{}}; // no controller numbers its readings so
            // At most `readings` a stretch (rounded up, not down): a reader
            // hands a stretch on in blocks of that many, and a stretch of a
            // few rows more would take a second block, all but empty, whose
            // memory would wait with the first for the posting thread.
            const int n = int(std::min(std::ceil(span / double(readings)), double(kMostStretches)));
            if (n < 2) return {ReadingRange{}};
            std::vector<ReadingRange> ranges(static_cast<size_t>(n));
            for (int i = 1; i < n; ++i) {
                const int64_t cut = first + int64_t(span * i / n);
                ranges[size_t(i - 1)].last = cut - 1;
                ranges[size_t(i)].first = cut;
            }
            return ranges;
        } catch (const std::exception &) {
            return {ReadingRange{}}; // the read says what is wrong
        }
    }

    QString read(const LogFile &file, const ReadingRange &range, DecodedBlock &block,
                 const std::function<bool()> &full) const override
    {
        // SQLite would take a folder for an empty database; say what it is.
        if (statIs(file.path, S_IFDIR))
            throw UserError(QStringLiteral("%1: is a folder, not a log database").arg(file.shown));
        sql::Connection conn(QStringLiteral("SQLConnectionImport"), sql::Connection::Mode::ReadOnly);
        sql::TableReader table(conn, QStringLiteral("log"), QStringLiteral("id"));
        if (!range.whole()) table.setIndexRange(range.first, range.last);
        std::optional<ReadingCopy> copy;
        try {
            openDeviceFile(conn, file.path);
            table.activate();
            // The stretch is read once, front to back: beyond the tree's upper
            // pages a cache keeps nothing that is read again, and SQLite's
            // default of 2 MB a connection, times the threads reading at once,
            // would be memory held for nothing. Set once the file is known to
            // open cleanly (a pragma would first meet a hot journal).
            conn.exec(QStringLiteral("PRAGMA cache_size = -256"));
            QStringList columns;
            for (int c = 0; c < table.columnCount(); ++c) columns << table.columnName(c);
            copy.emplace(columns, table.table(), file.shown);
        } catch (const UserError &e) {
            throw UserError(QStringLiteral("%1: %2").arg(file.shown, e.text()));
        }
        StatementRow row(table.stmt(), copy->columnUse());
        while (!table.eof()) {
            row.fill();
            copy->decode(row, block);
            if (block.rows == block.capacity() && !full()) return {};
            table.next();
        }
        return copy->lastProdCode();
    }

    QList<ImportWarning> warnings(const LogFile &file) const override
    {
        if (const auto w = walLossWarning(file.path, file.shown))
            return {ImportWarning{file.name + QStringLiteral("-wal"), *w, ImportWarning::Kind::LogTailLost}};
        return {};
    }
};

} // namespace

void openDeviceFile(sql::Connection &conn, const QString &path)
{
    conn.setNoSideFiles(true);
    conn.params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + path;
    conn.open();
}

const LogSource &sqliteLogSource()
{
    static const SqliteLogSource source;
    return source;
}

} // namespace gl::devicelog
