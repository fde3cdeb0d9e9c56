#pragma once
// Shared test helpers: a scripted Prompts installed for the test's life and
// a temporary folder.
#include "ScriptedPrompts.h"
#include "Sqlite.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace gl::test {

// Installs a ScriptedPrompts for as long as it lives.
class PromptsScope {
public:
    PromptsScope() { installPrompts(&prompts); }
    ~PromptsScope() { installPrompts(nullptr); }
    ScriptedPrompts prompts;
};

// The project's source folder (for schema files and fixtures).
QString sourceDir();

// SHA-256 of a file's bytes, hex; empty when it cannot be read.
QByteArray fileHash(const QString &path);

// A reference database at `path` made from the project's schema file, then
// the given SQL statements run on it (sample rows, triggers). Throws on error.
void createReferenceDb(const QString &path, const QStringList &extraSql = {});

// Rows of a query through `conn` (opened when closed), cells joined by "|".
// A window holds its reference database exclusively once it has written, so
// a running window's file is read through the window's own connection.
QStringList queryRows(gl::sql::Connection &conn, const QString &sqlText);

// The user profile's columns as the grid shows them, left to right.
QStringList userProfileColumns();

// A program run to its end: exit status and what it printed.
struct ProgramRun {
    int status = -1;
    QByteArray out, err;
};
ProgramRun runProgram(const QString &program, const QStringList &args, int timeoutMs = 120000);

// Runs `act` in a child process as another local user (nobody), as a hostile
// user sharing a folder would; true when it returned true. Only root can
// become another user: check otherUserPossible() first.
bool otherUserPossible();
bool asOtherUser(const std::function<bool()> &act);
inline constexpr unsigned kOtherUid = 65534;

} // namespace gl::test
