#include "FolderLoad.h"

#include "Errors.h"
#include "FileListing.h"

#include <QDir>
#include <QFileInfo>

namespace gl::devicelog {

LoadedFolder loadFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        throw UserError(QStringLiteral("%1: no such folder").arg(QDir::toNativeSeparators(folder)));
    requireLogFiles(folder);
    LoadedFolder f;
    f.result = importFolder(folder, *f.log, *f.minMax);
    if (!f.result.ok()) throw UserError(f.result.error);
    return f;
}

} // namespace gl::devicelog
