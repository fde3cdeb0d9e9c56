#pragma once
// Qt loads plugins (platforms, image formats, styles, ...) from the folder
// of the executable too, and "Import FTP" writes each site's files into
// <that folder>/<site name>/: a site named after a plugin folder would have
// its downloads run as code at the next start. Every program that creates a
// Q*Application takes that folder out of Qt's library paths first:
//
//     gl::ProgramFolderOutOfPluginPaths guard; // before the application
//     QApplication app(argc, argv);
//     guard.applicationCreated();
//
// Only the system's plugin folders (and QT_PLUGIN_PATH's) remain.
#include <QByteArray>
#include <QStringList>

namespace gl {

class ProgramFolderOutOfPluginPaths {
public:
    ProgramFolderOutOfPluginPaths();
    // Once the application object exists: drops the folder again (for the
    // plugins loaded from now on) and gives QT_PLUGIN_PATH back its value.
    void applicationCreated();

private:
    QStringList folders_; // the executable's folder, as Qt names it
    bool hadPluginPath_ = false;
    QByteArray pluginPath_;
};

} // namespace gl
