#include "PluginPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace gl {

namespace {

void dropFolders(const QStringList &folders)
{
    QStringList paths = QCoreApplication::libraryPaths();
    for (const QString &f : folders) paths.removeAll(f);
    QCoreApplication::setLibraryPaths(paths);
}

} // namespace

// Qt adds the executable's folder while the application object is being
// created, and then loads the platform plugin at once, so removing the folder
// afterwards is too late. Paths set before are not kept as they are either:
// Qt replays them as removals from the paths it had computed then, and
// those lack the executable's folder. So the folder is put among them first,
// through QT_PLUGIN_PATH (which Qt reads when it computes them), and then
// removed: the replay removes it from the final paths too.
ProgramFolderOutOfPluginPaths::ProgramFolderOutOfPluginPaths()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!exe.isEmpty()) {
        const QString dir = QFileInfo(exe).absolutePath();
        folders_ << dir;
        const QString canonical = QDir(dir).canonicalPath();
        if (!canonical.isEmpty() && canonical != dir) folders_ << canonical;
    }
    hadPluginPath_ = qEnvironmentVariableIsSet("QT_PLUGIN_PATH");
    pluginPath_ = qgetenv("QT_PLUGIN_PATH");
    QByteArray withFolders = QFile::encodeName(folders_.join(QDir::listSeparator()));
    if (!pluginPath_.isEmpty()) withFolders += QFile::encodeName(QString(QDir::listSeparator())) + pluginPath_;
    qputenv("QT_PLUGIN_PATH", withFolders);
    dropFolders(folders_);
}

void ProgramFolderOutOfPluginPaths::applicationCreated()
{
    if (hadPluginPath_) qputenv("QT_PLUGIN_PATH", pluginPath_);
    else qunsetenv("QT_PLUGIN_PATH");
    QStringList folders = folders_;
    const QString appDir = QCoreApplication::applicationDirPath();
    folders << appDir << QDir(appDir).canonicalPath();
    dropFolders(folders);
}

} // namespace gl
