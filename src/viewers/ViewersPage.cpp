#include "ViewersPage.h"

#include "ViewerGrid.h"
#include "ViewerLayout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace gl::viewers {

ViewersPage::ViewersPage(QWidget *parent) : QWidget(parent)
{
    auto *h = new QHBoxLayout(this);
    const auto group = [this, h](QGroupBox *&box, const char *boxName, const QString &caption, QPushButton *&button,
                                 const char *buttonName, const QString &buttonCaption, QTableView *&grid,
                                 const char *gridName, ViewerModel *&model, const ViewerLayout &layout) {
        box = new QGroupBox(caption, this);
        box->setObjectName(QString::fromLatin1(boxName));
        auto *v = new QVBoxLayout(box);
        button = new QPushButton(buttonCaption, box);
        button->setObjectName(QString::fromLatin1(buttonName));
        v->addWidget(button, 0, Qt::AlignLeft);
        grid = new QTableView(box);
        grid->setObjectName(QString::fromLatin1(gridName));
        model = new ViewerModel(layout, grid);
        setupViewerGrid(grid, model);
        v->addWidget(grid, 1);
        h->addWidget(box, 1);
    };
    group(gbAccessi, "gbAccessi", QStringLiteral("Accessi"), btnCaricaAccessi, "btnCaricaAccessi",
          QStringLiteral("Carica Accessi"), cxGridDBTableView4, "cxGridDBTableView4", dsAccessi, accessLogLayout());
    group(gbUsers, "gbUsers", QStringLiteral("Users"), btnCaricaUser, "btnCaricaUser", QStringLiteral("Carica Users"),
          cxGridDBTableView5, "cxGridDBTableView5", dsUser, userLayout());

    // The program's own log of access tries: time (UTC), where, level, outcome.
    gbTentativiAccesso = new QGroupBox(QStringLiteral("Tentativi di accesso"), this);
    gbTentativiAccesso->setObjectName(QStringLiteral("gbTentativiAccesso"));
    auto *v = new QVBoxLayout(gbTentativiAccesso);
    memTentativiAccesso = new QPlainTextEdit(gbTentativiAccesso);
    memTentativiAccesso->setObjectName(QStringLiteral("memTentativiAccesso"));
    memTentativiAccesso->setReadOnly(true);
    memTentativiAccesso->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The log's fields are tab-separated: columns about a level's name wide.
    memTentativiAccesso->setTabStopDistance(
        memTentativiAccesso->fontMetrics().horizontalAdvance(QStringLiteral("administrator ")));
    v->addWidget(memTentativiAccesso, 1);
    h->addWidget(gbTentativiAccesso, 2);
}

} // namespace gl::viewers
