/*
 * Writes one SQLite log file in a single transaction, from creation to commit. The constructor
 * creates the table, begins the transaction and prepares one insert; rows then go through
 * addValues(), which add() also uses after putting named values in column order. finish() commits
 * and closes, after which further rows are refused. The column list fixes the order of the table,
 * the placeholders and the values alike.
 */
#include "DeviceLogWriter.h"

#include "DateTime.h"
#include "Errors.h"
#include "LogTable.h"
#include "Sqlite.h"

#include <QDateTime>
#include <QFileInfo>
#include <sqlite3.h>

namespace gl::devicelog {

// `open` is true only from the end of the constructor until finish(), and marks the time in which
// rows are accepted.
struct DeviceLogWriter::Impl {
    sqlite3 *db = nullptr;
    sql::Prepared insert;
    QStringList columns;
    QVariantMap defaults;
    bool open = false;
};

// The order of the field table is also the order in which addValues() expects its values by
// default.
QStringList DeviceLogWriter::allColumns()
{
    QStringList c;
    for (const LogField &f : logFields()) c << QString::fromLatin1(f.name);
    return c;
}

static void execOrThrow(sqlite3 *db, const QString &sqlText)
{
    char *err = nullptr;
    // On failure SQLite allocates the message, so it is copied before being freed; it can be null,
    // for instance when memory runs out.
    if (sqlite3_exec(db, sqlText.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        throw UserError(msg);
    }
}

// Looks up the type by name, ignoring case. An unknown column gets an empty type, which SQLite
// accepts: values are then stored as they are bound.
static QString declaredType(const QString &column)
{
    for (const LogField &f : logFields())
        if (column.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) {
            switch (f.readAs) {
            case ReadAs::Float:
                return QStringLiteral("REAL");
            case ReadAs::Text:
                return QStringLiteral("TEXT");
            case ReadAs::DateTime:
                return QStringLiteral("DATETIME");
            default:
                return QStringLiteral("INTEGER");
            }
        }
    return QString();
}

DeviceLogWriter::DeviceLogWriter(const QString &path, const QStringList &columns, bool walMode) : d(new Impl)
{
    // Needed because the open flags below would also accept an existing file.
    if (QFileInfo::exists(path)) throw UserError(QStringLiteral("%1 exists already").arg(path));
    if (sqlite3_open_v2(path.toUtf8().constData(), &d->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        throw UserError(QStringLiteral("cannot create %1").arg(path));
    d->columns = columns;
    QStringList defs;
    for (const QString &c : columns) {
        // Exactly this type makes the column an alias of the rowid, so a null id is numbered by
        // SQLite.
        if (c.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
            defs << sql::quoteIdent(c) + QStringLiteral(" INTEGER PRIMARY KEY");
        else defs << (sql::quoteIdent(c) + QLatin1Char(' ') + declaredType(c)).trimmed();
    }
    execOrThrow(d->db, QStringLiteral("CREATE TABLE log (%1)").arg(defs.join(QStringLiteral(", "))));
    // Must precede BEGIN, since SQLite cannot switch to WAL inside a transaction.
    if (walMode) execOrThrow(d->db, QStringLiteral("PRAGMA journal_mode=WAL"));
    // One transaction for all rows spares a disk sync per row; other connections see no rows until
    // finish().
    execOrThrow(d->db, QStringLiteral("BEGIN"));
    QStringList quoted, marks;
    for (const QString &c : columns) {
        quoted << sql::quoteIdent(c);
        marks << QStringLiteral("?");
    }
    d->insert = sql::Prepared(d->db, QStringLiteral("INSERT INTO log (%1) VALUES (%2)")
                                         .arg(quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    d->open = true;
}

DeviceLogWriter::~DeviceLogWriter()
{
    // An exception must not leave a destructor, so a failed commit is silent here. Call finish()
    // to learn of it.
    try {
        finish();
    } catch (...) {}
}

// Replaces the earlier defaults as a whole. They apply to add() only, not to addValues().
void DeviceLogWriter::setDefaults(const QVariantMap &defaults) { d->defaults = defaults; }

// Scans the map because its own search is case-sensitive. `found` tells a key holding null from a
// missing key.
static QVariant lookup(const QVariantMap &m, const QString &key, bool *found)
{
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) {
            *found = true;
            return it.value();
        }
    *found = false;
    return {};
}

void DeviceLogWriter::add(const QVariantMap &row)
{
    QVariantList values;
    values.reserve(d->columns.size());
    for (const QString &c : d->columns) {
        bool found = false;
        QVariant v = lookup(row, c, &found);
        // A null given in the row stays null; the default steps in only for a missing name. Keys
        // that match no column are ignored.
        if (!found) v = lookup(d->defaults, c, &found);
        values << v;
    }
    addValues(values);
}

void DeviceLogWriter::addValues(const QVariantList &values)
{
    if (!d->open) throw UserError(QStringLiteral("device log already finished"));
    if (values.size() != d->columns.size())
        throw UserError(QStringLiteral("device log row with a wrong number of values"));
    sqlite3_stmt *st = d->insert.get();
    sqlite3_reset(st);
    // Bindings survive a reset, so without this a null value, skipped below, would repeat that of
    // the previous row.
    sqlite3_clear_bindings(st);
    for (int i = 0; i < d->columns.size(); ++i) {
        const QString &c = d->columns[i];
        QVariant v = values[i];
        if (v.isNull()) continue; // null
        if (c.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0) {
            if (v.typeId() == QMetaType::QDateTime) v = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else if (v.typeId() == QMetaType::Double) v = dt::toIsoText(v.toDouble());
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            // Parameters count from 1, the list from 0.
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(st, i + 1, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLite must take its own copy, as the byte array is gone before the statement runs.
            sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray b = v.toString().toUtf8();
            sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        }
    }
    // A refused row, such as one with a duplicate id, throws but leaves the earlier rows in the
    // transaction.
    if (sqlite3_step(st) != SQLITE_DONE) throw UserError(QString::fromUtf8(sqlite3_errmsg(d->db)));
}

void DeviceLogWriter::finish()
{
    if (!d->open) return;
    // Cleared first, so a second call, including the destructor's, does nothing.
    d->open = false;
    // The statement goes before the connection, because sqlite3_close refuses to close while one
    // is unfinalized.
    d->insert.reset();
    execOrThrow(d->db, QStringLiteral("COMMIT"));
    sqlite3_close(d->db);
    d->db = nullptr;
}

} // namespace gl::devicelog
