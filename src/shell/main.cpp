// Glacelog: start-up with the splash, the main window, the message loop.
#include "FMain.h"
#include "FSplash.h"
#include "PluginPaths.h"
#include "ProcessSignals.h"
#include "QtPrompts.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char **argv)
{
    gl::ProgramFolderOutOfPluginPaths pluginPaths; // site folders are written beside the executable
    gl::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    pluginPaths.applicationCreated();
    app.setApplicationName(QStringLiteral("Glacelog"));
    app.setApplicationDisplayName(QStringLiteral("Glacelog 6.1"));
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    gl::QtPrompts prompts;
    gl::installPrompts(&prompts);

    // The splash, painted completely before the main window's creation starts.
    auto *splash = new TFRM_Splash;
    splash->show();
    splash->repaint();
    app.processEvents();

    // The main window has no owner, so it gets its own task-bar button; its
    // creation runs FormCreate while the splash stays on screen.
    TFRM_Main main;
    splash->hide();
    delete splash;

    main.show(); // the first showing runs FormShow
    return app.exec();
}
