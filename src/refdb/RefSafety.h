#pragma once
// What the program checks each time it opens a reference database: the file
// may have come from anyone (it is found in the working folder), and it holds
// the sites' passwords in clear.
#include "Sqlite.h"

#include <QString>
#include <QStringList>

namespace gl::refdb {

// Run on a reference connection just opened (install it with
// Connection::setOpenCheck). Throws UserError naming the file when a table
// the program reads is a view or a virtual table. Triggers are never run on
// the connection; each one found is named in `notes`. A file that other users
// may read is made private when it is ours, and said so in `notes` either way.
// The dictionary gets the indexes its look-ups need when the file lets us
// write (a read-only file is translated without them).
void checkReferenceDb(sql::Connection &conn, QStringList &notes);

// Group and other permissions taken off `file` when it is ours, said in
// `notes`; when it is not ours the note says so. Nothing when it is private.
void makeReferenceFilePrivate(const QString &file, QStringList &notes);

// The reference database's file, as the connection names it.
QString referenceFile(const sql::Connection &conn);

} // namespace gl::refdb
