#pragma once
// A thin RAII layer over the SQLite C API: the connection with its
// parameter list, a parameterised statement, and a table reader that walks
// one table in the order of one index field.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace gl::sql {

// Quotes an identifier for SQL text ("a""b").
QString quoteIdent(const QString &name);

// SQLite's text for the last error on a connection ("out of memory" without one).
QString errorText(sqlite3 *db);

class Connection {
public:
    enum class Mode {
        // Read and write, a missing file created empty and readable by its
        // owner alone, and the pragmas every program connection runs with
        // (exclusive locking, synchronous normal, journal delete, foreign keys
        // on, cache 10000 pages, no trusted schema).
        ReadWriteCreate,
        // Read only, a missing file an error, no pragma that could change the
        // file, the checks and limits of OutsideFile.h: for files the program
        // must never change (device logs, access-log and user files).
        ReadOnly,
    };

    explicit Connection(QString connectionName = {}, Mode mode = Mode::ReadWriteCreate);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Lines "Name=Value"; the program gives exactly "DriverID=SQLite" and "Database=<path>".
    QStringList &params() { return params_; }
    const QStringList &params() const { return params_; }
    QString param(const QString &name) const; // value of a line, name matched ignoring case
    void setMode(Mode m) { mode_ = m; }
    // ReadOnly only: never create or change a file beside the database, not
    // even a -shm (see prepareOutsideOpen): for copies that no other program
    // writes while they are read, such as device logs.
    void setNoSideFiles(bool on) { noSideFiles_ = on; }
    Mode mode() const { return mode_; }
    const QString &connectionName() const { return name_; }

    void open(); // throws UserError with SQLite's text
    // Runs after every successful open (the first and each reopening); what it
    // throws closes the connection again and becomes the open's error.
    void setOpenCheck(std::function<void(Connection &)> check) { openCheck_ = std::move(check); }
    void close(); // finalises every statement and reader first
    bool isOpen() const { return db_ != nullptr; }
    void ensureOpen()
    {
        if (!db_) open();
    }
    sqlite3 *handle() const { return db_; }
    int64_t lastInsertId() const; // rowid of the last insert on this connection

    void exec(const QString &sql); // runs SQL text without results (throws on error)
    QString lastErrorText() const;

    // Statements and readers register so close() can finalise them first.
    struct Client {
        virtual ~Client() = default;
        virtual void connectionClosing() = 0;
    };
    void attach(Client *c);
    void detach(Client *c);

private:
    QString name_;
    Mode mode_;
    bool noSideFiles_ = false;
    QStringList params_;
    sqlite3 *db_ = nullptr;
    std::vector<Client *> clients_;
    std::function<void(Connection &)> openCheck_;
};

// A prepared statement handle with its own finalisation.
class Prepared {
public:
    Prepared() = default;
    Prepared(sqlite3 *db, const QString &sql); // throws UserError
    ~Prepared();
    Prepared(Prepared &&o) noexcept : st_(o.st_) { o.st_ = nullptr; }
    Prepared &operator=(Prepared &&o) noexcept;
    sqlite3_stmt *get() const { return st_; }
    void reset();
    explicit operator bool() const { return st_ != nullptr; }

    // Positional parameters, from 1: null, integer (int, bool), real, or text.
    void bind(int i, const QVariant &v);
    void bind(int i, int64_t v);
    // One step: true on a row, false when done; throws UserError with the database's text.
    bool step();
    QVariant value(int col) const; // null, integer, real or text
    int64_t int64At(int col) const;

private:
    sqlite3_stmt *st_ = nullptr;
};

// Parameterised statement: close, set parameters by name (ignoring case),
// open (query, positioned on the first row) or execute.
class Statement : public Connection::Client {
public:
    Statement(Connection &conn, QString sql);
    ~Statement() override;

    const QString &sql() const { return sql_; }
    void setSql(const QString &sql);
    void close();
    // Set before open()/execute(); a name the text lacks makes those throw.
    void setParam(const QString &name, const QVariant &value);
    void open();    // runs the query; the first row (if any) becomes current
    void execute(); // runs to completion (insert, update, delete)
    bool isOpen() const { return open_; }
    bool eof() const { return eof_; }
    void next();
    int columnIndex(const QString &name) const; // -1 when absent
    // The named column of the current row as text; the empty text when there is no row.
    QString fieldText(const QString &name) const;
    QVariant value(int col) const;

private:
    void connectionClosing() override;
    void prepare();
    Connection &conn_;
    QString sql_;
    Prepared st_;
    std::vector<std::pair<QString, QVariant>> params_;
    bool open_ = false;
    bool eof_ = true;
};

// Walks one table in ascending order of one index field.
class TableReader : public Connection::Client {
public:
    TableReader(Connection &conn, QString table, QString indexField);
    ~TableReader() override;

    void setTable(const QString &t) { table_ = t; }
    const QString &table() const { return table_; }
    // Only the rows whose index field lies from `first` to `last` (both
    // included), for readers that share a table out; set before activate().
    void setIndexRange(int64_t first, int64_t last)
    {
        ranged_ = true;
        first_ = first;
        last_ = last;
    }
    void activate(); // opens the connection when closed; throws when the table is missing
    void deactivate();
    bool active() const { return bool(st_); }
    bool eof() const { return eof_; }
    void next();

    int columnCount() const;
    QString columnName(int col) const;
    int columnIndex(const QString &name) const;   // ignoring case; -1 when absent
    int requireColumn(const QString &name) const; // throws UserError naming table and column
    bool isNull(int col) const;
    int storageType(int col) const; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
    int64_t asInt64(int col) const;
    double asDouble(int col) const;
    QString asText(int col) const;
    QByteArray asBytes(int col) const; // text or blob bytes as stored
    int byteSize(int col) const;       // size of the stored text or blob, without reading it
    sqlite3_stmt *stmt() const { return st_.get(); }

private:
    void connectionClosing() override { deactivate(); }
    Connection &conn_;
    QString table_;
    QString index_;
    Prepared st_;
    bool eof_ = true;
    bool ranged_ = false;
    int64_t first_ = 0, last_ = 0;
    std::vector<QString> lowerNames_;
};

} // namespace gl::sql
