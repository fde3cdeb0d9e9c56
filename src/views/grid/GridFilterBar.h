#pragma once
// The strip under a grid that shows its active filter and clears it.
#include <QWidget>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace gl::views {

class GridModel;
class GridView;

class GridFilterBar : public QWidget {
    Q_OBJECT
public:
    GridFilterBar(GridView *view, QWidget *parent = nullptr);
    QString text() const;
    QPushButton *clearButton() const { return clear_; }
    // Says why the filters went (the bar shows it until the focused row next moves).
    void showNotice(const QString &text);

private:
    void refresh();
    GridView *view_;
    QLabel *label_;
    QPushButton *clear_;
};

// A grid named `name` showing `model`, put into `layout` at `at` with its
// filter bar under it: how every page lays out a grid of a table.
GridView *placeFilteredGrid(QWidget *page, QBoxLayout *layout, int at, const char *name, GridModel *model);

} // namespace gl::views
