#include "ReplacingFile.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>
#include <system_error>

namespace gl::views {

QString cannotWriteText(const QString &path, const QString &reason)
{
    return QStringLiteral("Impossibile scrivere il file %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

ReplacingFile::ReplacingFile(const QString &target)
{
    if (QFileInfo(target).fileName().isEmpty())
        throw UserError(cannotWriteText(target, QStringLiteral("nome di file vuoto")));
    QFileInfo fi(target);
    // A link is followed to the file it names, but only to a regular file:
    // renaming over a device, a FIFO or a socket would put a plain file in its
    // place (as root, /dev/null itself).
    if (fi.isSymLink()) {
        if (!fi.exists())
            throw UserError(
                cannotWriteText(fi.absoluteFilePath(), QStringLiteral("collegamento simbolico interrotto")));
        fi = QFileInfo(fi.canonicalFilePath());
    }
    target_ = fi.absoluteFilePath();
    if (fi.isDir()) throw UserError(cannotWriteText(target_, QStringLiteral("è una cartella")));
    if (fi.exists() && !fi.isFile())
        throw UserError(cannotWriteText(target_, QStringLiteral("non è un file regolare")));
    // Renaming over a file ignores its own permissions: a file the user may not
    // write stays protected, as it would against opening it for writing.
    if (fi.exists() && !fi.isWritable())
        throw UserError(cannotWriteText(target_, QStringLiteral("file di sola lettura")));

    // QFile creates new files with the usual permissions (umask applied),
    // unlike QTemporaryFile's owner-only ones; a replaced file keeps its own.
    QString reason;
    for (int attempt = 0; attempt < 16; ++attempt) {
        // A short name of its own: the target's name with a suffix could pass
        // the file system's limit on names when the target's is near it.
        const QString name =
            QStringLiteral(".glacelog-%1.tmp").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        QFile f(fi.absoluteDir().filePath(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            f.close();
            temp_ = f.fileName();
            if (fi.exists()) QFile::setPermissions(temp_, QFile::permissions(target_));
            return;
        }
        reason = f.errorString();
        if (f.exists()) continue; // a name clash: try another name
        break;
    }
    throw UserError(cannotWriteText(target_, reason));
}

ReplacingFile::~ReplacingFile()
{
    if (!committed_ && !temp_.isEmpty()) QFile::remove(temp_);
}

void ReplacingFile::commit()
{
    // std::filesystem::rename replaces an existing target in one step (POSIX
    // rename, MoveFileEx with replace on Windows); QFile::rename would refuse.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(temp_.toStdU16String()),
                            std::filesystem::path(target_.toStdU16String()), ec);
    if (ec) throw UserError(cannotWriteText(target_, QString::fromStdString(ec.message())));
    committed_ = true;
}

} // namespace gl::views
