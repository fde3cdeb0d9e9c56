/*
 * Builds the tick list afresh at each right-click on the header, so captions and ticks follow the
 * grid's current model and hidden columns.
 */
#include "ColumnChooser.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <memory>

namespace gl {

QMenu *columnChooserMenu(QTableView *grid)
{
    auto *menu = new QMenu(grid);
    QAbstractItemModel *m = grid->model();
    // A grid without a model gives an empty menu.
    for (int c = 0; m && c < m->columnCount(); ++c) {
        QAction *a = menu->addAction(m->headerData(c, Qt::Horizontal).toString());
        a->setCheckable(true);
        a->setChecked(!grid->isColumnHidden(c));
        // Connected after setChecked(), so setting the initial tick does not call
        // setColumnHidden().
        QObject::connect(a, &QAction::toggled, grid, [grid, c](bool on) { grid->setColumnHidden(c, !on); });
    }
    return menu;
}

void offerColumnChooser(QTableView *grid)
{
    QHeaderView *header = grid->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(header, &QHeaderView::customContextMenuRequested, grid, [grid, header](const QPoint &pos) {
        // Deleted once exec() returns; otherwise each right-click would leave another menu under
        // the grid.
        std::unique_ptr<QMenu> menu(columnChooserMenu(grid));
        menu->exec(header->mapToGlobal(pos));
    });
}

} // namespace gl
