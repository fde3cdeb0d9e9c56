#pragma once
// What `note`, `notes`, `verify` and `episodes` share: the reference database
// that keeps the notes and the register, named by --refdb or Glacelog.db in
// the working directory. A command line never creates it.
#include "Command.h"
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

// The words of `notes` and `verify`: one operand (a folder, a file) and
// --refdb FILE, plus the command's own switch `flag` where it has one.
struct RecordArgs {
    QString operand, refdb;
    bool flagGiven = false;
};

inline RecordArgs parseRecordArgs(const QStringList &args, QStringView flag = {})
{
    RecordArgs r;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!flag.isEmpty() && a == flag) r.flagGiven = true;
        else if (a == u"--refdb") {
            if (i + 1 >= args.size()) throw UsageError();
            r.refdb = args[++i];
        } else if (a.startsWith(u"--")) throw UsageError();
        else if (r.operand.isEmpty()) r.operand = a;
        else throw UsageError();
    }
    return r;
}

} // namespace gl::cli
