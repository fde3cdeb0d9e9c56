// Reference database and its pages, the Test page, episode navigation.
#include "FMain.h"

#include <QVBoxLayout>

void TFRM_Main::AproDatabase() {}

void TFRM_Main::buildPageTest()
{
    auto *v = new QVBoxLayout(pageTest);
    memfileScaricati = new QPlainTextEdit(pageTest);
    memfileScaricati->setObjectName(QStringLiteral("memfileScaricati"));
    v->addWidget(memfileScaricati);
}

void TFRM_Main::buildPageDatabase() {}
void TFRM_Main::buildPageFTP() {}
void TFRM_Main::CercoRecord(const QString &, const QString &) {}
void TFRM_Main::btnTestErroreClick() {}
