#pragma once
// Device log folders for the import tests: each file is written by
// DeviceLogWriter with sample readings, changed where the test says.
#include "DateTime.h"
#include "DeviceLogWriter.h"
#include "SampleReadings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariantMap>
#include <sqlite3.h>

namespace gl::test {

// A reading to write: its time, whether it has compartment B, and the
// columns the case sets (a null QVariant writes NULL).
struct Row {
    double when;
    QVariantMap set = {};
    bool compartmentB = true;
};

inline double at(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) { return dt::fromParts(y, mo, d, h, mi, s); }

// Files below `folder` that this process holds open (no device file may stay open after an import).
inline QStringList openFilesUnder(const QString &folder)
{
    QStringList open;
    const QString root = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        if (fd.symLinkTarget().startsWith(root)) open << fd.symLinkTarget();
    return open;
}

class LogFolder {
public:
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }

    // Writes `name` with the rows, ids from 1 in row order unless a row sets "id".
    void write(const QString &name, const QList<Row> &rows,
               const QStringList &columns = devicelog::DeviceLogWriter::allColumns(), bool wal = false)
    {
        devicelog::DeviceLogWriter w(file(name), columns, wal);
        qint64 id = 0;
        for (const Row &r : rows) {
            QVariantMap m = devicelog::sampleReading(++id, r.when, r.compartmentB);
            for (auto it = r.set.cbegin(); it != r.set.cend(); ++it) m.insert(it.key(), it.value());
            w.add(m);
        }
        w.finish();
    }
    // A file of raw bytes (not a database, a journal, anything).
    void writeBytes(const QString &name, const QByteArray &bytes) const
    {
        QFile f(file(name));
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
    void makeFolder(const QString &name) const { QDir(path()).mkdir(name); }

private:
    QTemporaryDir dir_;
};

// Overwrites `path` with what `change` makes of its bytes; false on error.
template <class Change>
bool rewriteFile(const QString &path, Change change)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    QByteArray b = f.readAll();
    change(b);
    return f.resize(0) && f.seek(0) && f.write(b) == b.size();
}

// Runs SQL on a file through SQLite itself; false on error.
inline bool execSql(const QString &path, const char *sqlText)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sqlText, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A copy of a WAL-mode log taken while the controller's connection was open:
// its -wal holds the readings of `sqlText` (run with automatic checkpoints
// off) as well. `damage` is then applied to the copied -wal. Returns false on error.
template <class Damage>
bool writeWalCopy(LogFolder &folder, const QString &name, const QList<Row> &rows, const char *sqlText, Damage damage)
{
    LogFolder staging;
    staging.write(name, rows, devicelog::DeviceLogWriter::allColumns(), true);
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(staging.file(name).toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, sqlText, nullptr, nullptr, nullptr) == SQLITE_OK &&
              QFile::copy(staging.file(name), folder.file(name)) &&
              QFile::copy(staging.file(name + "-wal"), folder.file(name + "-wal"));
    sqlite3_close(db);
    return ok && rewriteFile(folder.file(name + "-wal"), damage);
}

// Three readings in the file and two commits of three more each in its -wal,
// the second commit's last frame damaged: SQLite reads 6 readings and drops
// the second commit without a word.
inline bool writeWalWithLostFrames(LogFolder &folder, const QString &name)
{
    return writeWalCopy(folder, name, {Row{at(2024, 10, 1, 9)}, Row{at(2024, 10, 1, 10)}, Row{at(2024, 10, 2, 9)}},
                        "CREATE TEMP TABLE t AS SELECT * FROM log; UPDATE t SET id = id + 100;"
                        "INSERT INTO log SELECT * FROM t; UPDATE t SET id = id + 100; INSERT INTO log SELECT * FROM t;",
                        [](QByteArray &b) { b[b.size() - 100] = char(b[b.size() - 100] ^ 0x55); });
}

// A log of `rows` copied, with its -journal, while its writer was in the
// middle of the transaction `sqlText` (run with a tiny cache, so pages spill
// to the file): what a controller that lost power leaves. Returns false on error.
inline bool writeInterruptedWrite(LogFolder &folder, const QString &name, const QList<Row> &rows, const char *sqlText)
{
    LogFolder staging;
    staging.write(name, rows);
    sqlite3 *db = nullptr;
    const QByteArray begin = QByteArray("PRAGMA cache_size = 2; BEGIN; ") + sqlText;
    bool ok = sqlite3_open(staging.file(name).toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, begin.constData(), nullptr, nullptr, nullptr) == SQLITE_OK &&
              QFile::copy(staging.file(name), folder.file(name)) &&
              QFile::copy(staging.file(name + "-journal"), folder.file(name + "-journal"));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

// A hot journal that only a writer may roll back.
inline bool writeHotJournal(LogFolder &folder, const QString &name)
{
    QList<Row> rows;
    for (int i = 0; i < 200; ++i) rows << Row{at(2024, 11, 1, 8, i % 60, i / 60)};
    return writeInterruptedWrite(folder, name, rows, "UPDATE log SET door = 1, prod_code = 'HALF-WRITTEN'");
}

} // namespace gl::test
