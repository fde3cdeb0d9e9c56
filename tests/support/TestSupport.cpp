#include "TestSupport.h"

#include <QCryptographicHash>
#include "Errors.h"
#include "Sqlite.h"

#include <QFile>

namespace gl::test {

QString sourceDir() { return qEnvironmentVariable("GLACELOG_TEST_SOURCE", QStringLiteral(GLACELOG_SOURCE_DIR)); }

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

void createReferenceDb(const QString &path, const QStringList &extraSql)
{
    QFile schema(sourceDir() + QStringLiteral("/schema/Glacelog.sql"));
    if (!schema.open(QIODevice::ReadOnly)) throw UserError(QStringLiteral("schema/Glacelog.sql not found"));
    sql::Connection c;
    c.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + path);
    c.exec(QString::fromUtf8(schema.readAll()));
    for (const QString &s : extraSql) c.exec(s);
}

} // namespace gl::test
