#pragma once
// A device file's write-ahead log holds readings that SQLite takes only up to
// the last intact commit: frames after a damaged one, or of a write that never
// committed, are dropped without a word. This says how many were dropped.
#include <QString>
#include <optional>

namespace gl::devicelog {

// The warning for `dbPath`'s "-wal" file when SQLite will not read all of
// what the log's current generation holds (frames left from an earlier
// generation, which SQLite rightly ignores, do not count); nullopt when the
// log is absent, empty or read whole. `shown` names the database file; for a
// link, the warning names the -wal beside its target, which SQLite reads.
std::optional<QString> walLossWarning(const QString &dbPath, const QString &shown);

} // namespace gl::devicelog
