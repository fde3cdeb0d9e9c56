#pragma once
// Which files of a folder an import reads, and in which order.
#include <QString>
#include <QStringList>

namespace gl::devicelog {

// The number of entries of `folder` matching `wildCard` ("*" and "?", letter
// case ignored) that are not folders, hidden and system entries included.
// A folder that does not exist gives 0.
int GetFilesCount(const QString &folder, const QString &wildCard);

// Names (not paths) of the entries of `folder` whose name begins with
// "logdb" and whose extension (from the last ".") is ".db", letter case
// ignored in both, in natural name order. Folders named so are listed too:
// reading them fails, as it should. None for a folder that does not exist;
// throws UserError naming the folder when it exists but cannot be listed.
QStringList listLogFiles(const QString &folder);

// What an import checks before it empties anything: throws UserError when
// `folder` cannot be listed or holds no log file ("no log files (logdb*.db)
// in <folder>"), so that what is loaded stays.
void requireLogFiles(const QString &folder);

// Natural name order: runs of digits compare by value (logdb2.db before
// logdb10.db), the rest without regard to letter case; names equal under
// that rule fall back to plain comparison, so the order is total.
bool naturalLess(const QString &a, const QString &b);

} // namespace gl::devicelog
