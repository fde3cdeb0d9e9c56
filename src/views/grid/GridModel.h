#pragma once
// A grid view over an in-memory table: the view's columns (caption, tag,
// visible flag), the order in which it shows the rows (the table's index
// order, or a sort and filters of the user's) and the cell highlighting hook.
// It reads the table where it lives: without a sort or filter it maps rows
// straight to the index order, with one it holds a vector of storage rows.
// While the table's view updates are suspended it hears nothing and shows
// nothing; the last resume re-reads it once.
#include "GridColumns.h"
#include "GridSnapshot.h"
#include "Highlighting.h"
#include "ViewOrder.h"

#include <QAbstractTableModel>
#include <functional>

namespace gl::views {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The highlighting rule a column's caption selects, bound to the view's
    // column for the rule's field (field -1: no rule, or no such column).
    struct BoundRule {
        int field = -1;
        RedWhen when = RedWhen::EqualsOne;
    };
    // Called for every cell before it is drawn; returns its background (or nothing).
    using DrawCellHook = std::function<QVariant(const GridModel &view, int viewRow, int column)>;

    GridModel(MemTable *table, QString viewName, std::vector<GridColumn> columns, QObject *parent = nullptr);

    MemTable *table() const { return table_; }
    const QString &viewName() const { return viewName_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation o, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // ---- columns ----
    const GridColumn &column(int c) const { return cols_[size_t(c)]; }
    int columnByName(QStringView name) const;       // component name, letter case ignored; -1 when absent
    int columnByField(QStringView fieldName) const; // bound field, letter case ignored; -1 when absent
    QString caption(int c) const;                   // as shown
    void setCaption(int c, const QString &caption);
    bool isColumnVisible(int c) const { return cols_[size_t(c)].visible; }
    void setColumnVisible(int c, bool visible);
    std::vector<int> visibleColumns() const;
    const BoundRule &highlightRule(int c) const { return rules_[size_t(c)]; }
    void setDrawCellHook(DrawCellHook hook) { drawCell_ = std::move(hook); }
    // The header font of a filtered column; the widget that shows the view sets it
    // (fonts belong to the window, the model itself stays free of them).
    void setFilteredHeaderFont(QVariant font) { filteredHeaderFont_ = std::move(font); }

    // ---- view order ----
    int sortColumn() const { return sortColumn_; }
    SortOrder sortOrder() const { return sortOrder_; }
    void setSort(int column, SortOrder order);
    void cycleSort(int column); // ascending, descending, back to index order
    void setFilter(int column, const ColumnFilter &filter);
    void clearFilter(int column);
    void clearFilters();
    const ColumnFilter *filterOf(int column) const;
    bool filtered() const { return !filters_.empty(); }
    QString filterDescription() const;
    // A command moved the table's cursor onto a reading the filters hide, and
    // the grid would focus no row: the filters go, and true says so.
    bool clearFiltersHidingCurrent();

    int storageRow(int viewRow) const; // -1 outside the view
    // The text a cell of column `column` shows for storage row `row`, in the column's format.
    QString cellText(int row, int column) const;
    int viewRowOf(int storageRow) const; // -1 when the view does not show it
    std::vector<int32_t> viewRows() const;
    int currentViewRow() const; // the table's current row in the view; -1 when not shown
    void moveCursorToViewRow(int viewRow);

    // The grid as the user sees it, for the export.
    GridSnapshot snapshot() const;

signals:
    // The table's current row, as a view row (-1: not shown), after a cursor
    // move, a resume, a sort or a filter.
    void currentRowChanged(int viewRow);
    void columnVisibilityChanged(int column, bool visible);
    void viewOrderChanged(); // a sort or filter was set or cleared
    void contentReloaded();  // the table's rows were replaced or changed

private:
    void tableReset();
    void applyViewOrder();
    void rebuildView();
    void bindRule(int c);

    MemTable *table_;
    QString viewName_;
    std::vector<GridColumn> cols_;
    std::vector<BoundRule> rules_;
    DrawCellHook drawCell_;
    QVariant filteredHeaderFont_;

    int rows_ = 0; // rows shown in index order (no sort nor filter)
    int sortColumn_ = -1;
    SortOrder sortOrder_ = SortOrder::None;
    std::vector<std::pair<int, ColumnFilter>> filters_; // view column, filter; in the order set
    bool viewActive_ = false;
    std::vector<int32_t> view_;
    mutable std::vector<int32_t> viewPos_; // storage row -> view row, built on first need
    mutable bool viewPosValid_ = false;
};

} // namespace gl::views
