#include "SettingsFolder.h"

#include "Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace gl {

namespace {

// The path with every link of its longest existing beginning resolved; the
// part that does not exist yet is appended as written (cleaned).
QString resolvedPath(const QString &path)
{
    QString head = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString tail;
    while (!head.isEmpty()) {
        const QString canonical = QFileInfo(head).canonicalFilePath();
        if (!canonical.isEmpty()) return tail.isEmpty() ? canonical : QDir::cleanPath(canonical + tail);
        const int slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash < 0) break;
        tail = head.mid(slash) + tail;
        head = head.left(slash);
    }
    return QDir::cleanPath(QStringLiteral("/") + tail);
}

} // namespace

QString settingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Glacelog");
}

bool insideSettingsFolder(const QString &path)
{
    const QString folder = resolvedPath(settingsFolder());
    const QString target = resolvedPath(path);
    return target == folder || target.startsWith(folder + QLatin1Char('/'));
}

void refuseSettingsFolderTarget(const QString &path)
{
    if (insideSettingsFolder(path))
        throw UserError(
            QStringLiteral(
                "Il file %1 è nella cartella delle impostazioni di Glacelog (%2): scegliere un'altra cartella.")
                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(settingsFolder())));
}

} // namespace gl
