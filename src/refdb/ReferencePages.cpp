#include "ReferencePages.h"

#include "RefGrid.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace gl::refdb {

namespace {

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QTableView *makeGrid(QWidget *parent, const char *name, RefTableModel *model)
{
    auto *g = new QTableView(parent);
    g->setObjectName(QString::fromLatin1(name));
    setupRefGrid(g, model);
    return g;
}

} // namespace

DatabasePage::DatabasePage(RefTableModel &tbErrori, RefTableModel &tbTraduzioni, RefTableModel &tbProfili,
                           QWidget *parent)
    : QWidget(parent)
{
    auto *page = new QVBoxLayout(this);
    auto *h = new QHBoxLayout;
    page->addLayout(h, 2);
    const auto group = [this](QGroupBox *&gb, const char *name, const QString &caption, QTableView *&grid,
                              const char *gridName, RefTableModel &model, QPushButton *&toggle, const char *toggleName,
                              const QString &toggleCaption, RecordNavigator *&nav, const char *navName) {
        gb = new QGroupBox(caption, this);
        gb->setObjectName(QString::fromLatin1(name));
        auto *v = new QVBoxLayout(gb);
        grid = makeGrid(gb, gridName, &model);
        v->addWidget(grid, 1);
        toggle = makeButton(gb, toggleName, toggleCaption);
        v->addWidget(toggle);
        nav = new RecordNavigator(grid, &model, gb);
        nav->setObjectName(QString::fromLatin1(navName));
        v->addWidget(nav);
    };
    group(gbErrori, "gbErrori", QStringLiteral("Errori"), gridErrori, "gridErrori", tbErrori, btnAproTabellaErrori,
          "btnAproTabellaErrori", QStringLiteral("Apro / Chiudo Tabella Errori"), navErrori, "navErrori");
    gbErrori->setFixedWidth(540);
    h->addWidget(gbErrori);
    group(gbTraduzioni, "gbTraduzioni", QStringLiteral("Traduzioni"), gridTraduzioni, "gridTraduzioni", tbTraduzioni,
          btnAproTabellaTraduzioni, "btnAproTabellaTraduzioni", QStringLiteral("Apro / Chiudo Tabella Traduzioni"),
          navTraduzioni, "navTraduzioni");
    h->addWidget(gbTraduzioni, 1);
    // The alarm profiles "Episodi" offers: what the manager judges the cabinets by.
    group(gbProfili, "gbProfili", QStringLiteral("Profili di allarme"), gridProfili, "gridProfili", tbProfili,
          btnAproTabellaProfili, "btnAproTabellaProfili", QStringLiteral("Apro / Chiudo Tabella Profili"), navProfili,
          "navProfili");
    page->addWidget(gbProfili, 1);
}

SitesPage::SitesPage(RefTableModel &tbFTP, QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    gridFTP = makeGrid(this, "gridFTP", &tbFTP);
    v->addWidget(gridFTP, 1);
    btnAproTabellaFTP = makeButton(this, "btnAproTabellaFTP", QStringLiteral("Apro / Chiudo Tabella FTP"));
    v->addWidget(btnAproTabellaFTP, 0, Qt::AlignLeft);
    navFTP = new RecordNavigator(gridFTP, &tbFTP, this);
    navFTP->setObjectName(QStringLiteral("navFTP"));
    v->addWidget(navFTP);
}

} // namespace gl::refdb
