#include "RefGrid.h"

#include "Prompts.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

namespace gl::refdb {

QWidget *PasswordDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    e->setFrame(false);
    return e;
}

void setupRefGrid(QTableView *view, RefTableModel *model)
{
    view->setModel(model);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->verticalHeader()->setMinimumWidth(16);
    view->horizontalHeader()->setStretchLastSection(true);
    if (model->idColumn() >= 0) view->setColumnWidth(model->idColumn(), 48);
    auto *masked = new PasswordDelegate(view);
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->isMasked(c)) view->setItemDelegateForColumn(c, masked);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [model](const QModelIndex &current, const QModelIndex &previous) {
                         if (previous.isValid() && previous.row() == model->editingRow() &&
                             current.row() != previous.row())
                             gl::guarded([&] { model->post(); });
                     });
}

} // namespace gl::refdb
