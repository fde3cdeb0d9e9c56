// The readings grid, the daily-extremes grid and the column profiles.
#include "FMain.h"

#include "ChartPage.h"
#include "ColumnProfiles.h"
#include "GridFilterBar.h"
#include "GridView.h"
#include "MinMaxPage.h"

#include <QBrush>
#include <QVBoxLayout>

void TFRM_Main::buildGrids()
{
    using namespace gl::views;
    gridDatiDBTableView1 =
        new GridModel(cdsLog, QStringLiteral("gridDatiDBTableView1"), readingsViewColumns(*cdsLog), this);
    for (GridModel *v : {gridDatiDBTableView1, pageMinimoMassimo->cxGridDBTableView6})
        v->setDrawCellHook([this](const GridModel &view, int row, int column) {
            return gridDatiDBTableView1CustomDrawCell(view, row, column);
        });

    auto *dv = static_cast<QVBoxLayout *>(pageDati->layout());
    gridDatiElenco = placeFilteredGrid(pageDati, dv, dv->count(), "gridDatiElenco", gridDatiDBTableView1);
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
