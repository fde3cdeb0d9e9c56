#pragma once
// The strip under a grid that shows its active filter and clears it.
#include <QWidget>

class QLabel;
class QPushButton;

namespace gl::views {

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

} // namespace gl::views
