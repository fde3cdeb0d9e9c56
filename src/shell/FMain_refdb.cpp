// Reference database and its pages, the Test page, episode navigation.
#include "FMain.h"

#include "Errors.h"
#include "Prompts.h"

#include <QVBoxLayout>

void TFRM_Main::AproDatabase()
{
    SQLConnection.close();
    gl::refdb::setConnectionParams(SQLConnection, QString::fromLatin1(gl::refdb::kReferenceFile));
    // A failed open is reported and start-up goes on with the connection
    // closed; every later statement tries the open again on its own.
    try {
        SQLConnection.open();
    } catch (const std::exception &e) {
        gl::prompts().message(QStringLiteral("Error: ") + gl::errorText(e));
    }
}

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
