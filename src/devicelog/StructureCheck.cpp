#include "StructureCheck.h"

#include "Errors.h"

#include <sqlite3.h>

namespace gl::devicelog {

void requireSoundStructure(sql::Connection &conn)
{
    // quick_check walks every page of every b-tree once: pages referenced
    // twice or never, keys out of order, cells that overlap. It leaves out
    // what integrity_check adds (whether each index matches its table, which
    // costs a lookup per row and index); no index of a device file is read.
    // One finding is enough to refuse the file.
    sql::Prepared q(conn.handle(), QStringLiteral("PRAGMA quick_check(1)"));
    if (!q.step()) throw UserError(QStringLiteral("database disk image is malformed (no answer from its check)"));
    const QString found = q.value(0).toString();
    if (found == QLatin1String("ok")) return;
    // The first finding (a damaged tree lists every page it lost, one a line).
    QString detail;
    for (const QString &line : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("***"))) {
            detail = line.simplified().left(120);
            break;
        }
    throw UserError(QStringLiteral("database disk image is malformed (%1)").arg(detail));
}

} // namespace gl::devicelog
