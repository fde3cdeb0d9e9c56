#pragma once
// A record navigator for a maintenance grid: first, prior, next, last,
// insert, delete, edit, post, cancel and refresh on the grid's table,
// disabled while the table is closed.
#include <QWidget>

class QPushButton;
class QTableView;

namespace gl::refdb {

class RefTableModel;

class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, ButtonCount };

    RecordNavigator(QTableView *view, RefTableModel *model, QWidget *parent = nullptr);
    QPushButton *button(Button b) const { return buttons_[b]; }

    // The actions, as the buttons run them (errors reach the caller).
    void run(Button b);

private:
    void moveTo(int row);
    QTableView *view_;
    RefTableModel *model_;
    QPushButton *buttons_[ButtonCount] = {};
};

} // namespace gl::refdb
