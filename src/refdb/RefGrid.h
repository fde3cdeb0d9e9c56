#pragma once
// The widget side of a maintenance grid: a QTableView over a RefTableModel,
// a masked editor for password columns, and posting when the user leaves
// the row being edited.
#include "RefTableModel.h"

#include <QStyledItemDelegate>

class QTableView;

namespace gl::refdb {

// Typed input shows as bullets; the text typed is what the model receives.
class PasswordDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Binds `view` to `model`: the masked delegate on masked columns, single
// selection, and the editing row posted when the current row moves off it
// (a refusal shows in the general error report).
// Keys: Down on the last row or Insert appends, Ctrl+Delete deletes after
// the question, Escape gives up the row's unposted change.
void setupRefGrid(QTableView *view, RefTableModel *model);

// Opens the grid's table when it is closed; when it is open, writes what the
// grid holds for the row being edited (an open cell editor included) and
// closes it. A refused write keeps the table open.
void toggleRefGrid(QTableView *view, RefTableModel *model);

// Deletes `row` after the question "Eliminare il record?"; nothing when the answer is no.
void deleteAfterQuestion(RefTableModel *model, int row);

} // namespace gl::refdb
