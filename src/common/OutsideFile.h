#pragma once
// What a read-only opening looks at before SQLite sees a file from outside
// (a device log, an access log): SQLite reads a file cut short as if its
// missing pages were zeros, ignores a half-done write beside a file it opens
// immutable, and builds values of any size a schema asks for. The checks here
// refuse such a file with a text that says what is wrong, and give the URI the
// file is opened with.
#include <QByteArray>
#include <QString>

struct sqlite3;

namespace gl::sql {

// The most a value (text or blob, made or stored) and a statement of an
// outside file may take. Device values are a few bytes and a schema statement
// a few kilobytes, but a stored value of some megabytes is still read, so that
// the import can quote the start of it in its error. Past these SQLite stops
// with "string or blob too big" instead of building whatever a hostile schema
// asks for (a generated column of printf('%.*c', 500000000, 'x')).
constexpr int kOutsideValueBytes = 16 * 1024 * 1024;
constexpr int kOutsideSqlBytes = 1000 * 1000;

struct OutsideOpen {
    QByteArray uri;               // "file:...?mode=ro..." of the file, links resolved
    bool privateWalIndex = false; // the -wal is read with its index in private memory (see below)
};

// Checks `path` (a name made by nameFromBytes, links followed) and says how
// to open it read-only; throws UserError ("Unable to open database file
// <path>: <why>") for a file that is not regular, empty, cut short, beside
// a hot -journal, or whose path is longer than SQLite can open.
//
// A file whose -wal is absent or empty is opened `immutable=1`: SQLite reads
// the main file alone, creates nothing and takes no lock. A -wal with content
// needs an index of its frames. SQLite keeps that index in a -shm file beside
// the database, created or rewritten even for a read-only connection, unless
// the connection is in exclusive locking mode before it first reads; and the
// exclusive lock that mode takes cannot be had through a read-only file. With
// `noSideFiles` such a file is therefore opened through SQLite's "unix-none"
// VFS (locks are no-ops) and `privateWalIndex` is set: the caller sets
// exclusive locking mode before anything is read, and nothing beside the file
// is created or changed, in a read-only folder too. Without locks this is for
// copies no program writes while they are read, such as device logs.
OutsideOpen prepareOutsideOpen(const QString &path, bool noSideFiles);

// Applies kOutsideValueBytes and kOutsideSqlBytes to a connection.
void limitOutsideConnection(sqlite3 *db);

// The path SQLite really opens for `path`: links resolved, as bytes; the
// path as it is when it cannot be resolved. SQLite looks for the -wal and
// -journal beside this file, not beside a link to it.
QByteArray resolvedPath(const QString &path);

// Why a read-only connection refuses a file with a hot journal beside it.
QString unfinishedWriteText();

} // namespace gl::sql
