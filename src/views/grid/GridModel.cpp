#include "GridModel.h"

#include "DateTime.h"
#include "MemTableModel.h"
#include "ShownText.h"

namespace gl::views {

GridModel::GridModel(MemTable *table, QString viewName, std::vector<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), table_(table), viewName_(std::move(viewName)), cols_(std::move(columns))
{
    rules_.resize(cols_.size());
    for (int c = 0; c < int(cols_.size()); ++c) bindRule(c);
    rows_ = table_->recordCount();
    connect(table_, &MemTable::dataReset, this, &GridModel::tableReset);
    connect(table_, &MemTable::cursorMoved, this, [this] { emit currentRowChanged(currentViewRow()); });
    // A column without a caption of its own shows its field's label.
    connect(table_, &MemTable::fieldLabelChanged, this, [this](int field) {
        for (int c = 0; c < int(cols_.size()); ++c)
            if (cols_[size_t(c)].field == field && cols_[size_t(c)].caption.isNull()) {
                bindRule(c);
                emit headerDataChanged(Qt::Horizontal, c, c);
            }
    });
    // The window may release its tables before its grids: the view then shows nothing.
    connect(table_, &QObject::destroyed, this, [this] {
        // QObject emits destroyed from its own destructor, when the MemTable part is already gone,
        // so this touches only the model's own members.
        beginResetModel();
        table_ = nullptr;
        view_.clear();
        viewActive_ = false;
        rows_ = 0;
        endResetModel();
    });
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !table_) return 0;
    return viewActive_ ? int(view_.size()) : rows_;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !table_ ? 0 : int(cols_.size());
}

int GridModel::storageRow(int viewRow) const
{
    if (viewRow < 0 || viewRow >= rowCount()) return -1;
    // Without a sort or filter the table's own order answers and view_ stays empty; otherwise
    // view_ holds the storage rows.
    const int row = viewActive_ ? view_[size_t(viewRow)] : table_->rowAt(viewRow);
    // The table may have shrunk under a suspension; such rows are gone.
    return row < table_->recordCount() ? row : -1;
}

int GridModel::viewRowOf(int storageRow) const
{
    if (storageRow < 0 || !table_) return -1;
    if (!viewActive_) {
        // The table knows the position of its current row, which spares the scan below. A position
        // from rows_ on was added after the last reset, so it counts as not shown.
        if (storageRow == table_->currentRow()) {
            const int pos = table_->recNo();
            return pos < rows_ ? pos : -1;
        }
        const auto &order = table_->order();
        for (size_t i = 0; i < order.size() && int(i) < rows_; ++i)
            if (order[i] == storageRow) return int(i);
        return -1;
    }
    if (!viewPosValid_) {
        // Inverse of view_, built on the first lookup after a rebuild. With five records and view_
        // {4, 0, 2}, records 0, 2 and 4 get positions 1, 2 and 0; records 1 and 3 keep -1, meaning
        // filtered out.
        viewPos_.assign(size_t(table_->recordCount()) + 1, -1);
        for (size_t i = 0; i < view_.size(); ++i)
            if (size_t(view_[i]) < viewPos_.size()) viewPos_[size_t(view_[i])] = int32_t(i);
        viewPosValid_ = true;
    }
    return size_t(storageRow) < viewPos_.size() ? viewPos_[size_t(storageRow)] : -1;
}

std::vector<int32_t> GridModel::viewRows() const
{
    if (viewActive_ || !table_) return view_;
    // Capped at rows_ so that the list agrees with rowCount() even if the table has grown since
    // the last reset.
    const auto &order = table_->order();
    return std::vector<int32_t>(order.begin(), order.begin() + std::min<ptrdiff_t>(rows_, ptrdiff_t(order.size())));
}

int GridModel::currentViewRow() const { return table_ ? viewRowOf(table_->currentRow()) : -1; }

void GridModel::moveCursorToViewRow(int viewRow)
{
    // Skipping the row that is already current keeps a grid that answers currentRowChanged with
    // this call from looping.
    const int row = storageRow(viewRow);
    if (row >= 0 && row != table_->currentRow()) table_->moveToRow(row);
}

// `row` is a storage row, `column` a column of the view. Nulls are caught before the format is
// looked at, so a mean of 0 shows as "0.00" but a missing one stays blank.
QString GridModel::cellText(int row, int column) const
{
    const int field = cols_[size_t(column)].field;
    if (table_->isNullAt(row, field)) return QString();
    switch (cols_[size_t(column)].format) {
    case CellFormat::Seconds:
        return dt::formatDuration(table_->intAt(row, field));
    case CellFormat::TwoDecimals:
        return QString::number(table_->floatAt(row, field), 'f', 2);
    case CellFormat::Field:
        break;
    }
    return MemTableModel::displayText(*table_, row, field);
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    // Nothing is shown from a table whose view updates are suspended: its rows
    // may be half written and its index not yet in order.
    if (!index.isValid() || !table_ || table_->controlsDisabled()) return {};
    const int row = storageRow(index.row());
    if (row < 0) return {};
    const int field = cols_[size_t(index.column())].field;
    switch (role) {
    case Qt::DisplayRole:
        // A device's text may hold bidi controls: shown escaped, exported as stored.
        return escapedForDisplay(cellText(row, index.column()));
    case Qt::EditRole:
        return table_->valueAt(row, field);
    case Qt::TextAlignmentRole:
        return table_->field(field).isNumeric() && !table_->field(field).isDateLike()
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return drawCell_ ? drawCell_(*this, index.row(), index.column()) : QVariant();
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= columnCount()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return caption(section);
    case Qt::FontRole:
        // A filtered column says so in its header.
        return filterOf(section) ? filteredHeaderFont_ : QVariant();
    default:
        return {};
    }
}

bool GridModel::setHeaderData(int section, Qt::Orientation o, const QVariant &value, int role)
{
    if (o != Qt::Horizontal || section < 0 || section >= int(cols_.size())) return false;
    if (role != Qt::DisplayRole && role != Qt::EditRole) return false;
    setCaption(section, value.toString());
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
}

// ---- columns ----

int GridModel::columnByName(QStringView name) const
{
    for (size_t c = 0; c < cols_.size(); ++c)
        if (QStringView(cols_[c].name).compare(name, Qt::CaseInsensitive) == 0) return int(c);
    return -1;
}

int GridModel::columnByField(QStringView fieldName) const
{
    const int f = table_ ? table_->fieldIndex(fieldName) : -1;
    if (f < 0) return -1;
    for (size_t c = 0; c < cols_.size(); ++c)
        if (cols_[c].field == f) return int(c);
    return -1;
}

QString GridModel::caption(int c) const
{
    const GridColumn &col = cols_[size_t(c)];
    return col.caption.isNull() && table_ ? table_->field(col.field).label() : col.caption;
}

void GridModel::setCaption(int c, const QString &caption)
{
    // A null caption means the field's label shows, so a null argument is stored as empty text:
    // once set, a caption no longer follows the label.
    cols_[size_t(c)].caption = caption.isNull() ? QStringLiteral("") : caption;
    bindRule(c);
    emit headerDataChanged(Qt::Horizontal, c, c);
    // The caption decides the column's highlighting: redraw its cells.
    if (rowCount() > 0) emit dataChanged(index(0, c), index(rowCount() - 1, c), {Qt::BackgroundRole});
}

// Binds the highlight rule for the column's present caption to a field number. A caption without a
// rule, or a rule whose field has no column here, leaves the default BoundRule. It has to run
// again when the caption changes.
void GridModel::bindRule(int c)
{
    BoundRule r;
    if (const HighlightRule *rule = ruleForCaption(caption(c))) {
        const int col = columnByField(rule->field);
        if (col >= 0) r = {cols_[size_t(col)].field, rule->when};
    }
    rules_[size_t(c)] = r;
}

void GridModel::setColumnVisible(int c, bool visible)
{
    if (cols_[size_t(c)].visible == visible) return;
    cols_[size_t(c)].visible = visible;
    emit columnVisibilityChanged(c, visible);
}

std::vector<int> GridModel::visibleColumns() const
{
    std::vector<int> out;
    for (size_t c = 0; c < cols_.size(); ++c)
        if (cols_[c].visible) out.push_back(int(c));
    return out;
}

// ---- view order ----

void GridModel::setSort(int column, SortOrder order)
{
    // Order None and a negative column both end as -1 with None, so sortColumn_ alone tells
    // whether a sort is on.
    sortColumn_ = order == SortOrder::None ? -1 : column;
    sortOrder_ = sortColumn_ < 0 ? SortOrder::None : order;
    applyViewOrder();
}

// Successive calls for one column go ascending, descending, unsorted; the last step sets
// sortColumn_ to -1, so the next call starts at ascending again.
void GridModel::cycleSort(int column)
{
    if (column != sortColumn_) setSort(column, SortOrder::Ascending);
    else if (sortOrder_ == SortOrder::Ascending) setSort(column, SortOrder::Descending);
    else setSort(column, SortOrder::None);
}

void GridModel::setFilter(int column, const ColumnFilter &filter)
{
    for (auto &[c, f] : filters_)
        if (c == column) {
            // One filter per column: replacing it in place keeps its position in
            // filterDescription.
            f = filter;
            applyViewOrder();
            return;
        }
    filters_.emplace_back(column, filter);
    applyViewOrder();
}

void GridModel::clearFilter(int column)
{
    const auto n = filters_.size();
    std::erase_if(filters_, [column](const auto &p) { return p.first == column; });
    if (filters_.size() != n) applyViewOrder();
}

void GridModel::clearFilters()
{
    if (filters_.empty()) return;
    filters_.clear();
    applyViewOrder();
}

// tableReset does not move the cursor, so after a reload the current record can be one the filters
// hide. This then drops the filters and returns true, which lets the caller explain why they went.
bool GridModel::clearFiltersHidingCurrent()
{
    if (!table_ || !filtered() || table_->controlsDisabled() || table_->recordCount() == 0 || currentViewRow() >= 0)
        return false;
    clearFilters();
    return true;
}

const ColumnFilter *GridModel::filterOf(int column) const
{
    for (const auto &[c, f] : filters_)
        if (c == column) return &f;
    return nullptr;
}

QString GridModel::filterDescription() const
{
    QStringList parts;
    for (const auto &[c, f] : filters_) parts << describeFilter(f, caption(c));
    return parts.join(QStringLiteral(" e "));
}

void GridModel::rebuildView()
{
    viewActive_ = table_ && (sortColumn_ >= 0 || !filters_.empty());
    viewPosValid_ = false;
    viewPos_.clear();
    if (!viewActive_) {
        view_.clear();
        view_.shrink_to_fit();
        return;
    }
    // Filters and sort are kept by column, while buildViewRows takes field numbers; -1 stands for
    // no sort.
    std::vector<FieldFilter> ff;
    for (const auto &[c, f] : filters_) ff.emplace_back(cols_[size_t(c)].field, f);
    view_ = buildViewRows(*table_, ff, sortColumn_ >= 0 ? cols_[size_t(sortColumn_)].field : -1, sortOrder_);
}

// Sort and filters survive a reload and are applied to the new records.
void GridModel::tableReset()
{
    beginResetModel();
    rows_ = table_->recordCount();
    rebuildView();
    endResetModel();
    emit contentReloaded();
}

void GridModel::applyViewOrder()
{
    beginResetModel();
    rows_ = table_ ? table_->recordCount() : 0;
    rebuildView();
    endResetModel();
    emit viewOrderChanged();
    // Keep the grid's focus and the table's cursor on one reading. When the
    // current reading is filtered out, both go to the first row shown.
    if (!table_ || table_->controlsDisabled()) return;
    // With no rows left to show, the cursor stays put and listeners get -1.
    const int vr = currentViewRow();
    if (vr < 0 && rowCount() > 0) table_->moveToRow(storageRow(0)); // reports the move itself
    else emit currentRowChanged(vr);
}

// Fields, formats and captions run in parallel, one entry per visible column: with column 0
// hidden, entry 0 describes column 1. Rows are storage rows in view order; the cell values stay in
// the table, which must live while the snapshot is used.
GridSnapshot GridModel::snapshot() const
{
    GridSnapshot s;
    s.table = table_;
    for (int c : visibleColumns()) {
        s.fields.push_back(cols_[size_t(c)].field);
        s.formats.push_back(cols_[size_t(c)].format);
        s.captions << caption(c);
    }
    s.rows = viewRows();
    return s;
}

} // namespace gl::views
