#include "TestSupport.h"

#include <QCryptographicHash>
#include <QFile>

namespace gl::test {

QString sourceDir() { return qEnvironmentVariable("GLACELOG_TEST_SOURCE", QStringLiteral(GLACELOG_SOURCE_DIR)); }

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

} // namespace gl::test
