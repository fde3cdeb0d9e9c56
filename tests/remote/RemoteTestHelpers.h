#pragma once
// Small file and reference-database helpers of the download tests.
#include "SftpServerFixture.h"
#include "Sqlite.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace gl::test {

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens `c` on `file` (a new reference database) and gives it the three tables.
inline void createReferenceDb(sql::Connection &c, const QString &file)
{
    c.params() = {QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + file};
    c.open();
    c.exec(QString::fromUtf8(readAll(sourceDir() + QStringLiteral("/schema/Glacelog.sql"))));
}

// A running server under `base` whose root holds two site folders:
// a/ (logdb_a1.db "a1", logdb_a2.db "a22") and b/ (logdb_b1.db "b1").
inline std::unique_ptr<SftpTestServer> startTwoSiteServer(const QString &base, QString *error)
{
    const QString root = base + QStringLiteral("/root");
    if (!writeFile(root + QStringLiteral("/a/logdb_a1.db"), "a1") ||
        !writeFile(root + QStringLiteral("/a/logdb_a2.db"), "a22") ||
        !writeFile(root + QStringLiteral("/b/logdb_b1.db"), "b1")) {
        *error = QStringLiteral("cannot write the server's files under ") + root;
        return nullptr;
    }
    SftpTestServer::Options o;
    o.root = root;
    o.hostKey = base + QStringLiteral("/hostkey");
    auto s = std::make_unique<SftpTestServer>(o);
    if (!s->start(error)) return nullptr;
    return s;
}

} // namespace gl::test
