// The readings grid, the daily-extremes grid and the column profiles.
#include "FMain.h"

#include "ChartPage.h"
#include "ColumnProfiles.h"
#include "GridFilterBar.h"
#include "GridView.h"

#include <QBrush>
#include <QVBoxLayout>

namespace {
gl::views::GridView *placeGrid(QWidget *page, QBoxLayout *layout, int at, const char *name, gl::views::GridModel *model)
{
    auto *view = new gl::views::GridView(page);
    view->setObjectName(QString::fromLatin1(name));
    view->setGridModel(model);
    layout->insertWidget(at, view, 1);
    layout->insertWidget(at + 1, new gl::views::GridFilterBar(view, page));
    return view;
}
} // namespace

void TFRM_Main::buildGrids()
{
    using namespace gl::views;
    gridDatiDBTableView1 =
        new GridModel(cdsLog, QStringLiteral("gridDatiDBTableView1"), readingsViewColumns(*cdsLog), this);
    cxGridDBTableView6 =
        new GridModel(cdsMinMax, QStringLiteral("cxGridDBTableView6"), minMaxViewColumns(*cdsMinMax), this);
    for (GridModel *v : {gridDatiDBTableView1, cxGridDBTableView6})
        v->setDrawCellHook([this](const GridModel &view, int row, int column) {
            return gridDatiDBTableView1CustomDrawCell(view, row, column);
        });

    auto *dv = static_cast<QVBoxLayout *>(pageDati->layout());
    gridDatiElenco = placeGrid(pageDati, dv, dv->count(), "gridDatiElenco", gridDatiDBTableView1);

    auto *mv = new QVBoxLayout(pageMinimoMassimo);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->setSpacing(0);
    gridMinMax = placeGrid(pageMinimoMassimo, mv, 0, "gridMinMax", cxGridDBTableView6);
}

void TFRM_Main::VisualizzaDatiUtente() { gl::views::applyUserProfile(*gridDatiDBTableView1); }

void TFRM_Main::VisualizzoTutteLeColonne(bool Visualizza)
{
    gl::views::setAllColumnsVisible(*gridDatiDBTableView1, Visualizza);
}

void TFRM_Main::VisualizzaDatiVanoB(bool Visualizza)
{
    gl::views::setTaggedColumnsVisible(*gridDatiDBTableView1, 2, Visualizza);
    pageGrafici->compartmentBSelection();
}

QVariant TFRM_Main::gridDatiDBTableView1CustomDrawCell(const gl::views::GridModel &Sender, int viewRow,
                                                       int column) const
{
    if (gl::views::cellHighlighted(Sender, viewRow, column)) return QBrush(gl::views::highlightColor());
    return {};
}

gl::views::GridSnapshot TFRM_Main::gridSnapshot(QTableView *grid) const
{
    return static_cast<gl::views::GridModel *>(grid->model())->snapshot();
}
