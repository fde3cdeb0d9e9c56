#include "FMain.h"
#include "FSplash.h"
#include "QtPrompts.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Glacelog"));
    gl::QtPrompts prompts;
    gl::installPrompts(&prompts);

    auto *splash = new TFRM_Splash;
    splash->show();
    splash->repaint();
    app.processEvents();

    TFRM_Main main; // its creation runs FormCreate
    splash->hide();
    delete splash;

    main.show(); // the first showing runs FormShow
    return app.exec();
}
