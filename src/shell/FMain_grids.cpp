// The readings grid, the daily-extremes grid and the column profiles.
#include "FMain.h"

#include "ChartPage.h"
#include "ColumnProfiles.h"
#include "DatiPage.h"
#include "GridView.h"
#include "MinMaxPage.h"

#include <QBrush>

void TFRM_Main::buildGrids()
{
    using namespace gl::views;
    for (GridModel *v : {pageDati->gridDatiDBTableView1, pageMinimoMassimo->cxGridDBTableView6})
        v->setDrawCellHook([this](const GridModel &view, int row, int column) {
            return gridDatiDBTableView1CustomDrawCell(view, row, column);
        });
}

void TFRM_Main::VisualizzaDatiUtente() { gl::views::applyUserProfile(*pageDati->gridDatiDBTableView1); }

void TFRM_Main::VisualizzoTutteLeColonne(bool Visualizza)
{
    gl::views::setAllColumnsVisible(*pageDati->gridDatiDBTableView1, Visualizza);
}

void TFRM_Main::VisualizzaDatiVanoB(bool Visualizza)
{
    gl::views::setTaggedColumnsVisible(*pageDati->gridDatiDBTableView1, 2, Visualizza);
    pageGrafici->compartmentBSelection();
}

// Gives a background brush for a highlighted cell and an invalid QVariant for one with no colour
// of its own.
QVariant TFRM_Main::gridDatiDBTableView1CustomDrawCell(const gl::views::GridModel &Sender, int viewRow,
                                                       int column) const
{
    if (gl::views::cellHighlighted(Sender, viewRow, column)) return QBrush(gl::views::highlightColor());
    return {};
}

// The grid must be one that carries a GridModel, such as gridDatiElenco or gridMinMax: the cast is
// unchecked, and the reference-table grids are built on another model type.
gl::views::GridSnapshot TFRM_Main::gridSnapshot(QTableView *grid) const
{
    return static_cast<gl::views::GridModel *>(grid->model())->snapshot();
}
