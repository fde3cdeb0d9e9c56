/*
 * Connects a table view to its model through an event filter for the keys, a delegate for masked
 * columns and a handler on the current row. Keys and row changes end in the model's appendRow,
 * deleteRow, cancel and post, and the calls that write run inside guarded(). The filter and the
 * delegate are children of the view and live as long as it does.
 */
#include "RefGrid.h"

#include "Prompts.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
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

namespace {

class GridKeys : public QObject {
public:
    GridKeys(QTableView *view, RefTableModel *model) : QObject(view), view_(view), model_(model) {}

    bool eventFilter(QObject *, QEvent *e) override
    {
        // Returning false passes the event on to the view, so keys not handled here keep their
        // usual effect.
        if (e->type() != QEvent::KeyPress || !model_->active()) return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        const int row = view_->currentIndex().isValid() ? view_->currentIndex().row() : -1;
        // In an empty table both sides are -1, so Down appends the first row.
        const bool lastRow = row == model_->rowCount() - 1;
        // Down is left to the view while a new row is in edit, so holding the key does not keep
        // appending.
        if (k->key() == Qt::Key_Insert || (k->key() == Qt::Key_Down && lastRow && !model_->editingNewRow())) {
            gl::guarded([&] {
                const int r = model_->appendRow();
                view_->setCurrentIndex(model_->index(r, model_->idColumn() == 0 ? 1 : 0));
            });
            return true;
        }
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier) && row >= 0) {
            gl::guarded([&] { deleteAfterQuestion(model_, row); });
            return true;
        }
        // Taken from the view only while a row is in edit.
        if (k->key() == Qt::Key_Escape && model_->editingRow() >= 0) {
            model_->cancel();
            return true;
        }
        return false;
    }

private:
    QTableView *view_;
    RefTableModel *model_;
};

} // namespace

void deleteAfterQuestion(RefTableModel *model, int row)
{
    // Checked before asking, so a caller without a current row can pass -1 and no question
    // appears.
    if (row < 0 || row >= model->rowCount()) return;
    if (gl::prompts().question(QStringLiteral("Eliminare il record?"))) model->deleteRow(row);
}

void toggleRefGrid(QTableView *view, RefTableModel *model)
{
    // A cell editor still open holds typed text the model has not seen yet
    // (a click on the toggle commits it through the focus change; other ways
    // of pressing it do not).
    if (model->active())
        if (QWidget *editor = view->indexWidget(view->currentIndex())) {
            // Called by name because these slots are protected in the view. The commit comes
            // first, so that the typed text is in the model when toggle() posts.
            QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget *, editor));
            QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget *, editor),
                                      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
        }
    model->toggle();
}

void setupRefGrid(QTableView *view, RefTableModel *model)
{
    view->installEventFilter(new GridKeys(view, model));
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
    // The view does not take ownership of a column delegate; the parent given above does.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->isMasked(c)) view->setItemDelegateForColumn(c, masked);
    // Connected after setModel(), which gives the view a new selection model; a connection made
    // earlier would stay on the old one.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [model](const QModelIndex &current, const QModelIndex &previous) {
                         // Moving between cells of the same row keeps the edit pending. After a
                         // refused post the current cell has already moved, but the model keeps
                         // the row in edit.
                         if (previous.isValid() && previous.row() == model->editingRow() &&
                             current.row() != previous.row())
                             gl::guarded([&] { model->post(); });
                     });
}

} // namespace gl::refdb
