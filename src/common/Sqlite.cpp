#include "Sqlite.h"

#include "Errors.h"
#include "NativeName.h"
#include "OutsideFile.h"

#include <QFile>
#include <sqlite3.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace gl::sql {

QString quoteIdent(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString errorText(sqlite3 *db)
{
    if (!db) return QStringLiteral("out of memory");
    // SQLite's own text ("attempt to write a readonly database") would make
    // the reader look guilty of writing: the file was left half-written by its
    // writer, and a read-only open may not roll that back.
    if (sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK) return unfinishedWriteText();
    // An outside file's connection is held to small values: say that the
    // limit is ours, not something wrong with SQLite.
    if (sqlite3_errcode(db) == SQLITE_TOOBIG && sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1) == kOutsideValueBytes)
        return QStringLiteral("%1 (a value over %2 bytes, or a statement over %3 bytes, is not read from a file from "
                              "outside)")
            .arg(QString::fromUtf8(sqlite3_errmsg(db)))
            .arg(kOutsideValueBytes)
            .arg(kOutsideSqlBytes);
    return QString::fromUtf8(sqlite3_errmsg(db));
}

static QString dbError(sqlite3 *db) { return errorText(db); }

// An empty file is an empty database to SQLite. A name that exists (a
// file, or a link, followed as SQLite will) is left to SQLite.
static void createPrivately(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

Connection::Connection(QString connectionName, Mode mode) : name_(std::move(connectionName)), mode_(mode) {}

Connection::~Connection() { close(); }

QString Connection::param(const QString &name) const
{
    for (const QString &line : params_) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
    }
    return {};
}

void Connection::open()
{
    if (db_) return;
    const QString path = param(QStringLiteral("Database"));
    if (path.isEmpty()) throw UserError(QStringLiteral("No database file given"));
    OutsideOpen outside;
    if (mode_ == Mode::ReadOnly) outside = prepareOutsideOpen(path, noSideFiles_);
    // The reference database holds the sites' passwords: a new one is created
    // here, for its owner alone, before SQLite would create it with the
    // umask's permissions (its journal takes the same ones).
    if (mode_ == Mode::ReadWriteCreate) createPrivately(path);
    const QByteArray p = mode_ == Mode::ReadOnly ? outside.uri : path.toUtf8();
    sqlite3 *db = nullptr;
    // A read-only file is read on one thread at a time: no mutex round trip per column read.
    const int flags = mode_ == Mode::ReadOnly ? (SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX)
                                              : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = dbError(db);
        sqlite3_close(db);
        throw UserError(QStringLiteral("Unable to open database file %1: %2").arg(shownName(path), msg));
    }
    sqlite3_extended_result_codes(db, 1);
    if (mode_ == Mode::ReadOnly) {
        // A file from outside is data, not code: its schema may not run
        // functions with side effects, and its views and triggers are never
        // evaluated (a view named like a table could run without end).
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        limitOutsideConnection(db);
    }
    db_ = db;
    // Before the first read: SQLite then indexes the -wal in private memory
    // and never opens a -shm beside the file.
    if (outside.privateWalIndex) {
        try {
            exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        } catch (...) {
            sqlite3_close(db_);
            db_ = nullptr;
            throw;
        }
    }
    if (mode_ == Mode::ReadWriteCreate) {
        // A file found in the working folder may come from anyone: functions
        // with side effects stay out of its schema. Synchronous NORMAL, since
        // OFF can lose the sites and the dictionary to a power cut.
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        try {
            exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE; PRAGMA synchronous = NORMAL; "
                                "PRAGMA journal_mode = DELETE; PRAGMA foreign_keys = ON; PRAGMA cache_size = 10000;"));
        } catch (...) {
            sqlite3_close(db_);
            db_ = nullptr;
            throw;
        }
    }
    if (openCheck_) {
        try {
            openCheck_(*this);
        } catch (...) {
            close();
            throw;
        }
    }
}

void Connection::close()
{
    if (!db_) return;
    auto clients = clients_;
    for (Client *c : clients) c->connectionClosing();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Connection::exec(const QString &sql)
{
    ensureOpen();
    char *err = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : dbError(db_);
        sqlite3_free(err);
        throw UserError(msg);
    }
}

QString Connection::lastErrorText() const { return dbError(db_); }
int64_t Connection::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

void Connection::attach(Client *c) { clients_.push_back(c); }
void Connection::detach(Client *c) { clients_.erase(std::remove(clients_.begin(), clients_.end(), c), clients_.end()); }

static void bindValue(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (v.isNull() || !v.isValid()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        sqlite3_bind_int64(st, i, v.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(st, i, v.toDouble());
        break;
    default: {
        const QByteArray b = v.toString().toUtf8();
        sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    }
}

static QVariant columnValue(sqlite3_stmt *st, int col)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, col));
    case SQLITE_NULL:
        return {};
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col)),
                                          sqlite3_column_bytes(st, col)));
    }
}

Prepared::Prepared(sqlite3 *db, const QString &sql)
{
    const QByteArray s = sql.toUtf8();
    if (sqlite3_prepare_v2(db, s.constData(), int(s.size()), &st_, nullptr) != SQLITE_OK) {
        const QString msg = dbError(db);
        sqlite3_finalize(st_);
        st_ = nullptr;
        throw UserError(msg);
    }
}

Prepared::~Prepared() { sqlite3_finalize(st_); }

Prepared &Prepared::operator=(Prepared &&o) noexcept
{
    if (this != &o) {
        sqlite3_finalize(st_);
        st_ = o.st_;
        o.st_ = nullptr;
    }
    return *this;
}

void Prepared::reset()
{
    sqlite3_finalize(st_);
    st_ = nullptr;
}

void Prepared::bind(int i, const QVariant &v) { bindValue(st_, i, v); }
void Prepared::bind(int i, int64_t v) { sqlite3_bind_int64(st_, i, v); }

bool Prepared::step()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw UserError(dbError(sqlite3_db_handle(st_)));
}

QVariant Prepared::value(int col) const { return columnValue(st_, col); }
int64_t Prepared::int64At(int col) const { return sqlite3_column_int64(st_, col); }

// ---- Statement ----

Statement::Statement(Connection &conn, QString sql) : conn_(conn), sql_(std::move(sql)) { conn_.attach(this); }
Statement::~Statement() { conn_.detach(this); }

void Statement::setSql(const QString &sql)
{
    close();
    st_.reset();
    params_.clear(); // the parameters belong to the text
    sql_ = sql;
}

void Statement::close()
{
    if (st_) sqlite3_reset(st_.get());
    open_ = false;
    eof_ = true;
}

void Statement::connectionClosing()
{
    close();
    st_.reset();
}

void Statement::prepare()
{
    conn_.ensureOpen();
    if (!st_) st_ = Prepared(conn_.handle(), sql_);
}

void Statement::setParam(const QString &name, const QVariant &value)
{
    for (auto &p : params_)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    params_.emplace_back(name, value);
}

static void bindAll(sqlite3_stmt *st, const std::vector<std::pair<QString, QVariant>> &params)
{
    sqlite3_clear_bindings(st);
    const int n = sqlite3_bind_parameter_count(st);
    // A parameter the text does not have is a slip in the caller: say so
    // rather than run the statement with it silently missing.
    for (const auto &p : params) {
        bool known = false;
        for (int i = 1; i <= n && !known; ++i) {
            const char *raw = sqlite3_bind_parameter_name(st, i);
            known = raw && QString::fromUtf8(raw + 1).compare(p.first, Qt::CaseInsensitive) == 0;
        }
        if (!known) throw UserError(QStringLiteral("Parameter '%1' not found").arg(p.first));
    }
    for (int i = 1; i <= n; ++i) {
        const char *raw = sqlite3_bind_parameter_name(st, i);
        if (!raw) continue;
        const QString pname = QString::fromUtf8(raw + 1); // drop the ':'
        bool found = false;
        for (const auto &p : params)
            if (p.first.compare(pname, Qt::CaseInsensitive) == 0) {
                bindValue(st, i, p.second);
                found = true;
                break;
            }
        if (!found) sqlite3_bind_null(st, i);
    }
}

void Statement::open()
{
    close();
    prepare();
    bindAll(st_.get(), params_);
    open_ = true;
    next();
}

void Statement::next()
{
    const int rc = sqlite3_step(st_.get());
    if (rc == SQLITE_ROW) {
        eof_ = false;
    } else if (rc == SQLITE_DONE) {
        eof_ = true;
    } else {
        const QString msg = dbError(conn_.handle());
        close();
        throw UserError(msg);
    }
}

void Statement::execute()
{
    close();
    prepare();
    bindAll(st_.get(), params_);
    const int rc = sqlite3_step(st_.get());
    const QString msg = (rc == SQLITE_DONE || rc == SQLITE_ROW) ? QString() : dbError(conn_.handle());
    sqlite3_reset(st_.get());
    if (!msg.isNull()) throw UserError(msg);
}

int Statement::columnIndex(const QString &name) const
{
    if (!st_) return -1;
    const int n = sqlite3_column_count(st_.get());
    for (int i = 0; i < n; ++i)
        if (QString::fromUtf8(sqlite3_column_name(st_.get(), i)).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Statement::value(int col) const
{
    if (!open_ || eof_ || col < 0) return {};
    return columnValue(st_.get(), col);
}

QString Statement::fieldText(const QString &name) const
{
    const int c = columnIndex(name);
    if (c < 0) {
        if (open_ && !eof_) throw UserError(QStringLiteral("Field '%1' not found").arg(name));
        return {};
    }
    const QVariant v = value(c);
    return v.isNull() ? QString() : v.toString();
}

// ---- TableReader ----

TableReader::TableReader(Connection &conn, QString table, QString indexField)
    : conn_(conn), table_(std::move(table)), index_(std::move(indexField))
{
    conn_.attach(this);
}

TableReader::~TableReader() { conn_.detach(this); }

// A reader of an outside file reads only an ordinary table of that name.
// What the name is comes from SQLite's own table list, not from a look at
// the schema's text, which comments and odd spacing can disguise
// ("CREATE/**/VIRTUAL TABLE").
static void requireOrdinaryTable(sqlite3 *db, const QString &table)
{
    Prepared q(db, QStringLiteral("SELECT type FROM pragma_table_list WHERE schema = 'main' AND name = ?1 COLLATE "
                                  "NOCASE"));
    const QByteArray n = table.toUtf8();
    sqlite3_bind_text(q.get(), 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(q.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw UserError(dbError(db));
    if (rc == SQLITE_ROW) {
        const QByteArray type(reinterpret_cast<const char *>(sqlite3_column_text(q.get(), 0)));
        if (type == "view") throw UserError(QStringLiteral("'%1' is a view, not a table").arg(table));
        if (type == "virtual") throw UserError(QStringLiteral("'%1' is a virtual table, not a table").arg(table));
        if (type != "table") throw UserError(QStringLiteral("'%1' is not a table").arg(table));
        return;
    }
    // Not a table or view: an index or trigger of that name is still no table;
    // with nothing of that name the SELECT says "no such table".
    Prepared other(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1 COLLATE NOCASE"));
    sqlite3_bind_text(other.get(), 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    const int found = sqlite3_step(other.get());
    if (found == SQLITE_ROW) throw UserError(QStringLiteral("'%1' is not a table").arg(table));
    if (found != SQLITE_DONE) throw UserError(dbError(db));
}

void TableReader::activate()
{
    deactivate();
    conn_.ensureOpen();
    if (conn_.mode() == Connection::Mode::ReadOnly) requireOrdinaryTable(conn_.handle(), table_);
    QString sql = QStringLiteral("SELECT * FROM ") + quoteIdent(table_);
    if (ranged_ && !index_.isEmpty())
        sql += QStringLiteral(" WHERE ") + quoteIdent(index_) + QStringLiteral(" BETWEEN ?1 AND ?2");
    if (!index_.isEmpty()) sql += QStringLiteral(" ORDER BY ") + quoteIdent(index_);
    st_ = Prepared(conn_.handle(), sql);
    if (ranged_ && !index_.isEmpty()) {
        st_.bind(1, first_);
        st_.bind(2, last_);
    }
    lowerNames_.clear();
    const int n = sqlite3_column_count(st_.get());
    for (int i = 0; i < n; ++i) lowerNames_.push_back(QString::fromUtf8(sqlite3_column_name(st_.get(), i)).toLower());
    eof_ = false;
    try {
        next();
    } catch (...) {
        deactivate();
        throw;
    }
}

void TableReader::deactivate()
{
    st_.reset();
    eof_ = true;
}

void TableReader::next()
{
    const int rc = sqlite3_step(st_.get());
    if (rc == SQLITE_ROW) return;
    eof_ = true;
    if (rc != SQLITE_DONE) throw UserError(dbError(conn_.handle()));
}

int TableReader::columnCount() const { return int(lowerNames_.size()); }
QString TableReader::columnName(int col) const { return QString::fromUtf8(sqlite3_column_name(st_.get(), col)); }

int TableReader::columnIndex(const QString &name) const
{
    const QString l = name.toLower();
    for (size_t i = 0; i < lowerNames_.size(); ++i)
        if (lowerNames_[i] == l) return int(i);
    return -1;
}

int TableReader::requireColumn(const QString &name) const
{
    const int c = columnIndex(name);
    if (c < 0) throw UserError(QStringLiteral("Field '%1' not found in table '%2'").arg(name, table_));
    return c;
}

bool TableReader::isNull(int col) const { return sqlite3_column_type(st_.get(), col) == SQLITE_NULL; }
int TableReader::storageType(int col) const { return sqlite3_column_type(st_.get(), col); }
int64_t TableReader::asInt64(int col) const { return sqlite3_column_int64(st_.get(), col); }
double TableReader::asDouble(int col) const { return sqlite3_column_double(st_.get(), col); }

QString TableReader::asText(int col) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st_.get(), col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st_.get(), col)) : QString();
}

QByteArray TableReader::asBytes(int col) const
{
    const auto *p = static_cast<const char *>(sqlite3_column_blob(st_.get(), col));
    return p ? QByteArray(p, sqlite3_column_bytes(st_.get(), col)) : QByteArray();
}

int TableReader::byteSize(int col) const { return sqlite3_column_bytes(st_.get(), col); }

} // namespace gl::sql
