#pragma once
// The widget of a grid view: a read-only QTableView over a GridModel. It
// follows the table's cursor and moves it on a click, sorts on a header
// click, and offers the header menu with the filters and the column
// customisation list. Column visibility lives in the model; the view
// mirrors it. While the table's view updates are suspended it paints nothing.
#include "GridModel.h"

#include <QColor>
#include <QTableView>

class QMenu;

namespace gl::views {

// The background of a highlighted cell (see Highlighting.h for which cells).
inline QColor highlightColor() { return QColor(255, 0, 0); }

class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);

    void setGridModel(GridModel *model);
    GridModel *gridModel() const { return model_; }

    // The menu of a header section (sort, filters, column customisation).
    QMenu *headerMenu(int column);
    // The header menu's filter commands; they ask for the values through the prompts.
    void filterByValue(int column);
    void filterByRange(int column);

    // Widths fitted to the captions and to a sample of rows from both ends of
    // the view (never to every row: a year of readings must stay cheap).
    void fitColumnWidths();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void followCursor(int viewRow);
    void mirrorColumns();
    void updateSortIndicator();
    QString currentCellText(int column) const;

    GridModel *model_ = nullptr;
    bool following_ = false;
    int fittedRows_ = -1; // table rows when the widths were last fitted
};

} // namespace gl::views
