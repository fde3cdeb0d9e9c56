#pragma once
// What `note`, `notes`, `verify` and `episodes` share: the reference database
// that keeps the notes and the register, named by --refdb or Glacelog.db in
// the working directory. A command line never creates it.
#include "Errors.h"
#include "RefStatements.h"
#include "Sqlite.h"

#include <QFileInfo>
#include <memory>

namespace gl::cli {

inline QString referenceFileOrDefault(const QString &refdb)
{
    return refdb.isEmpty() ? QString::fromLatin1(refdb::kReferenceFile) : refdb;
}

// The reference database opened for reading and writing; UserError when the file is missing.
inline std::unique_ptr<sql::Connection> openReferenceDb(const QString &path)
{
    if (!QFileInfo(path).isFile()) throw UserError(QStringLiteral("Reference database not found: %1").arg(path));
    auto conn = std::make_unique<sql::Connection>(QStringLiteral("SQLConnection"));
    refdb::setConnectionParams(*conn, path);
    conn->open();
    return conn;
}

} // namespace gl::cli
