#include "ViewerGrid.h"

#include "ViewerModel.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <memory>

namespace gl::viewers {

QMenu *columnChooserMenu(QTableView *grid)
{
    auto *menu = new QMenu(grid);
    QAbstractItemModel *m = grid->model();
    for (int c = 0; m && c < m->columnCount(); ++c) {
        QAction *a = menu->addAction(m->headerData(c, Qt::Horizontal).toString());
        a->setCheckable(true);
        a->setChecked(!grid->isColumnHidden(c));
        QObject::connect(a, &QAction::toggled, grid, [grid, c](bool on) { grid->setColumnHidden(c, !on); });
    }
    return menu;
}

// Quick column customisation: right-click the header for the tick list.
static void offerColumnChooser(QTableView *grid)
{
    QHeaderView *header = grid->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(header, &QHeaderView::customContextMenuRequested, grid, [grid, header](const QPoint &pos) {
        std::unique_ptr<QMenu> menu(columnChooserMenu(grid));
        menu->exec(header->mapToGlobal(pos));
    });
}

void setupViewerGrid(QTableView *grid, ViewerModel *model)
{
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6); // as the other grids
    grid->setWordWrap(false);
    const auto &cols = model->layout().columns;
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].width > 0) grid->setColumnWidth(int(i), cols[i].width);
    offerColumnChooser(grid);
}

} // namespace gl::viewers
