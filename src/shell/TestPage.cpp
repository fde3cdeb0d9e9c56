#include "TestPage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace gl::shell {

TestPage::TestPage(QWidget *parent) : QWidget(parent)
{
    auto *h = new QHBoxLayout(this);
    gbTest = new QGroupBox(QStringLiteral("Test "), this);
    gbTest->setObjectName(QStringLiteral("gbTest"));
    gbTest->setFixedWidth(420);
    auto *v = new QVBoxLayout(gbTest);
    auto *form = new QFormLayout;
    const auto edit = [this, form](QLineEdit *&e, const char *name, const QString &label, const QString &start) {
        e = new QLineEdit(start, gbTest);
        e->setObjectName(QString::fromLatin1(name));
        auto *l = new QLabel(label, gbTest);
        l->setObjectName(QStringLiteral("lb") + QString::fromLatin1(name).mid(2));
        form->addRow(l, e);
    };
    const auto button = [this](QPushButton *&b, const char *name, const QString &caption) {
        b = new QPushButton(caption, gbTest);
        b->setObjectName(QString::fromLatin1(name));
    };
    edit(edErrore, "edErrore", QStringLiteral("Codice errore"), QStringLiteral("3"));
    edit(edTipoErrore, "edTipoErrore", QStringLiteral("Tipo errore"), QStringLiteral("VANO"));
    edit(edRisultato, "edRisultato", QStringLiteral("Errore decodificato in bit"), QString());
    v->addLayout(form);
    button(btnTestErrore, "btnTestErrore", QStringLiteral("Test Errore"));
    v->addWidget(btnTestErrore);
    memErroriTEST = new QPlainTextEdit(gbTest);
    memErroriTEST->setObjectName(QStringLiteral("memErroriTEST"));
    memErroriTEST->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memErroriTEST->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memErroriTEST->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->addWidget(memErroriTEST, 1);
    button(bntVisualizzoTuttiCampi, "bntVisualizzoTuttiCampi", QStringLiteral("Visualizzo tutti i campi"));
    v->addWidget(bntVisualizzoTuttiCampi);
    button(btnNascondoCampiVanoB, "btnNascondoCampiVanoB", QStringLiteral("Nascondo campi VANO B"));
    v->addWidget(btnNascondoCampiVanoB);
    h->addWidget(gbTest);

    memfileScaricati = new QPlainTextEdit(this);
    memfileScaricati->setObjectName(QStringLiteral("memfileScaricati"));
    h->addWidget(memfileScaricati, 1);
}

} // namespace gl::shell
