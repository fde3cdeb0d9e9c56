/*
 * Sets a table view up for browsing one viewer model by whole rows.
 */
#include "ViewerGrid.h"

#include "ColumnChooser.h"
#include "ViewerModel.h"

#include <QHeaderView>
#include <QTableView>

namespace gl::viewers {

void setupViewerGrid(QTableView *grid, ViewerModel *model)
{
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6); // as the other grids
    grid->setWordWrap(false);
    // Must follow setModel(), since the header has no sections to size before it. Layout and model
    // share their column numbers, so i serves both.
    const auto &cols = model->layout().columns;
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].width > 0) grid->setColumnWidth(int(i), cols[i].width);
    gl::offerColumnChooser(grid);
}

} // namespace gl::viewers
