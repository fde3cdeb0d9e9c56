/*
 * Joins a table widget to a GridModel in both directions. Model signals hide columns, move the
 * selection and set the sort arrow; clicks and the header menu call back into the model, whose
 * signals then update the widget, so sort, filters and visibility are not kept here. The loop
 * between cursor and selection is broken by following_, which is set while the view follows the
 * table. setGridModel must run before the methods that use the model, because several of them
 * dereference it unchecked.
 */
#include "GridView.h"

#include "Errors.h"
#include "MemTableModel.h"
#include "Prompts.h"

#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWidgetAction>

namespace gl::views {

namespace {

// Grid lines in the button-face colour of the palette.
class GridLineStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override
    {
        // The style hint carries a colour as an int. It is read from the widget's own palette, so
        // without a widget the base style has to answer.
        if (hint == SH_Table_GridLineColor && widget)
            return int(widget->palette().color(QPalette::Active, QPalette::Button).rgba());
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

// A red cell stays red in the focused row: the highlighting matters more
// than the selection colour there.
class HighlightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The option arrives const, so its state can be changed only in a copy.
        QStyleOptionViewItem opt(option);
        if ((opt.state & QStyle::State_Selected) && index.data(Qt::BackgroundRole).isValid()) {
            // With the selected state on, the base delegate would fill the cell with the highlight
            // colour over its own background. Clearing it lets the red through, and the frame
            // drawn afterwards still marks the row.
            opt.state &= ~QStyle::State_Selected;
            QStyledItemDelegate::paint(p, opt, index);
            p->save();
            p->setPen(option.palette.color(QPalette::Highlight));
            // A one-pixel outline extends one pixel beyond the rectangle on the right and bottom:
            // for a cell covering x 0 to 99 it would reach 100, in the neighbouring cell. Hence
            // the -1 on both sides.
            p->drawRect(option.rect.adjusted(0, 0, -1, -1));
            p->restore();
            return;
        }
        QStyledItemDelegate::paint(p, opt, index);
    }
};

} // namespace

GridView::GridView(QWidget *parent) : QTableView(parent)
{
    auto *style = new GridLineStyle;
    // setStyle does not take ownership, so the view is made the parent and deletes the style with
    // itself.
    style->setParent(this);
    setStyle(style);
    setItemDelegate(new HighlightDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Uniform row heights: nothing is measured per row, whatever the row count.
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    // The header emits sectionClicked only while its sections are clickable, and the sort handler
    // depends on that signal.
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (model_) gl::guarded([&] { model_->cycleSort(section); });
    });
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Gives -1 when the click falls beyond the last column; no menu is shown then.
        const int column = horizontalHeader()->logicalIndexAt(pos);
        if (!model_ || column < 0) return;
        QMenu *m = headerMenu(column);
        // A new menu is built for each request and popup returns at once, so the menu must delete
        // itself on closing. Otherwise menus would pile up as children of the view.
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->popup(horizontalHeader()->viewport()->mapToGlobal(pos));
    });
}

// The model must not be null. setModel comes before mirrorColumns, which needs the header's
// sections, and before the connection to selectionModel(), because setModel installs a new
// selection model.
void GridView::setGridModel(GridModel *model)
{
    model_ = model;
    QFont filtered;
    filtered.setBold(true);
    filtered.setItalic(true);
    model->setFilteredHeaderFont(filtered);
    setModel(model);
    mirrorColumns();
    connect(model, &GridModel::columnVisibilityChanged, this, [this](int c, bool v) { setColumnHidden(c, !v); });
    connect(model, &GridModel::currentRowChanged, this, &GridView::followCursor);
    connect(model, &GridModel::viewOrderChanged, this, &GridView::updateSortIndicator);
    // Refit after a load of other readings, not after a walk that only suspended
    // the table (building the chart does): the user's widths stay then.
    connect(model, &GridModel::contentReloaded, this, [this] {
        if (model_->table()->recordCount() != fittedRows_) fitColumnWidths();
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &cur) {
        // Moves the table's cursor only for changes the user made. While followCursor runs, the
        // change came from the table itself, and a cleared selection gives an invalid index that
        // names no row.
        if (!following_ && cur.isValid()) gl::guarded([&] { model_->moveCursorToViewRow(cur.row()); });
    });
    fitColumnWidths();
    updateSortIndicator();
}

// Sets the starting state of every column; later changes arrive singly through
// columnVisibilityChanged.
void GridView::mirrorColumns()
{
    for (int c = 0; c < model_->columnCount(); ++c) setColumnHidden(c, !model_->isColumnVisible(c));
}

void GridView::updateSortIndicator()
{
    QHeaderView *h = horizontalHeader();
    if (model_->sortColumn() < 0) {
        h->setSortIndicatorShown(false);
        return;
    }
    h->setSortIndicatorShown(true);
    // Only draws the arrow: the view's own sorting is not enabled, so this does not sort the model
    // a second time.
    h->setSortIndicator(model_->sortColumn(),
                        model_->sortOrder() == SortOrder::Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Takes -1 when the current row is not shown, and then leaves no row selected. The flag stays set
// through both branches, because each of them changes the current index and would otherwise be
// taken for a click.
void GridView::followCursor(int viewRow)
{
    following_ = true;
    if (viewRow < 0) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    } else {
        int column = currentIndex().isValid() ? currentIndex().column() : -1;
        // The focus stays in its column while that is visible, otherwise it goes to the first
        // visible one. With columns 0 and 2 hidden, a focus in 2 moves to 1.
        if (column < 0 || isColumnHidden(column)) {
            const auto vis = model_->visibleColumns();
            column = vis.empty() ? 0 : vis.front();
        }
        const QModelIndex idx = model_->index(viewRow, column);
        // Following the cursor brings its row into sight; the columns the user scrolled to stay.
        const int x = horizontalScrollBar()->value();
        // Setting the current index can scroll as well as scrollTo, so the horizontal position is
        // read before both and restored after both.
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
        horizontalScrollBar()->setValue(x);
    }
    following_ = false;
}

void GridView::paintEvent(QPaintEvent *e)
{
    if (model_ && model_->table() && model_->table()->controlsDisabled()) return;
    QTableView::paintEvent(e);
}

void GridView::fitColumnWidths()
{
    if (!model_ || !model_->table()) return;
    constexpr int kSample = 40, kTail = 10, kMaxWidth = 320;
    const QFontMetrics cellFm(font());
    QFont bold = horizontalHeader()->font();
    bold.setBold(true); // a filtered column's caption is bold
    const QFontMetrics headFm(bold);
    const int rows = model_->rowCount();
    std::vector<int> sample;
    for (int r = 0; r < std::min(rows, kSample); ++r) sample.push_back(r);
    // Starting no earlier than kSample keeps the two ends from overlapping. 1000 rows give 0 to 39
    // and 990 to 999; 45 rows give 0 to 39 and 40 to 44; with 40 or fewer this loop adds nothing.
    for (int r = std::max(kSample, rows - kTail); r < rows; ++r) sample.push_back(r);
    const MemTable &t = *model_->table();
    // Counts the table's rows, not the view's, because the contentReloaded handler compares the
    // same count. A filter that leaves 20 of 500 rows therefore does not cause a refit.
    fittedRows_ = t.recordCount();
    for (int c = 0; c < model_->columnCount(); ++c) {
        int w = headFm.horizontalAdvance(model_->caption(c)) + 28; // room for the sort arrow
        // Measured as shown: a column's format may give a shorter text than the value's own.
        for (int r : sample) {
            const int row = model_->storageRow(r);
            if (row >= 0) w = std::max(w, cellFm.horizontalAdvance(model_->cellText(row, c)) + 14);
        }
        // A caption 60 wide asks for 88 and a cell text 150 wide for 164, so the column gets 164;
        // a text of 400 is cut to 320. Hidden columns are sized too, and the header keeps that
        // width until they are shown.
        horizontalHeader()->resizeSection(c, std::min(w, kMaxWidth));
    }
}

QString GridView::currentCellText(int column) const
{
    // Without a current index the row is -1, for which storageRow also gives -1, and the text is
    // empty.
    const int row = model_->storageRow(currentIndex().row());
    return row < 0 ? QString() : MemTableModel::displayText(*model_->table(), row, model_->column(column).field);
}

void GridView::filterByValue(int column)
{
    gl::guarded([&] {
        const ColumnFilter *old = model_->filterOf(column);
        // Proposes the text of an equality filter already on the column; a range filter is not
        // reused, and the current cell's text is offered instead.
        const QString initial = old && old->kind == ColumnFilter::Kind::Equals ? old->text : currentCellText(column);
        const auto text = prompts().inputText(
            QStringLiteral("Filtro"),
            QStringLiteral("Mostra le righe in cui %1 è uguale a:").arg(model_->caption(column)), initial, false);
        // No answer leaves the filters as they are, whereas an empty answer goes on: for a numeric
        // field it selects the empty cells.
        if (!text) return;
        // equalsFilter throws on text it cannot read, before setFilter is reached, so the earlier
        // filter survives a typing error.
        model_->setFilter(column, equalsFilter(*model_->table(), model_->column(column).field, *text));
    });
}

void GridView::filterByRange(int column)
{
    gl::guarded([&] {
        const ColumnFilter *old = model_->filterOf(column);
        const bool hadRange = old && old->kind == ColumnFilter::Kind::Range;
        const QString caption = model_->caption(column);
        const auto from = prompts().inputText(QStringLiteral("Filtro"),
                                              QStringLiteral("%1 dal valore (vuoto: nessun limite):").arg(caption),
                                              hadRange ? old->fromText : currentCellText(column), false);
        if (!from) return;
        const auto to = prompts().inputText(QStringLiteral("Filtro"),
                                            QStringLiteral("%1 al valore (vuoto: nessun limite):").arg(caption),
                                            hadRange ? old->toText : currentCellText(column), false);
        // The filter is set only after both answers, so giving up at the second question also
        // discards the first.
        if (!to) return;
        model_->setFilter(column, rangeFilter(*model_->table(), model_->column(column).field, *from, *to));
    });
}

// Ticks and enabled states are computed here once, so the menu must be built anew for each
// showing. The actions capture the column by value because they run after this method has
// returned.
QMenu *GridView::headerMenu(int column)
{
    auto *m = new QMenu(this);
    m->setObjectName(QStringLiteral("headerMenu"));
    const auto sortAction = [&](const QString &text, SortOrder order) {
        QAction *a =
            m->addAction(text, this, [this, column, order] { gl::guarded([&] { model_->setSort(column, order); }); });
        a->setCheckable(true);
        // With column 3 sorted descending, the descending entry is ticked in column 3's menu and
        // no sort entry is ticked in column 5's. The original order is ticked in any menu when
        // nothing is sorted.
        a->setChecked(order == SortOrder::None ? model_->sortColumn() < 0
                                               : model_->sortColumn() == column && model_->sortOrder() == order);
    };
    sortAction(QStringLiteral("Ordina crescente"), SortOrder::Ascending);
    sortAction(QStringLiteral("Ordina decrescente"), SortOrder::Descending);
    sortAction(QStringLiteral("Ordine originale"), SortOrder::None);
    m->addSeparator();
    m->addAction(QStringLiteral("Filtra per valore..."), this, [this, column] { filterByValue(column); });
    QAction *range =
        m->addAction(QStringLiteral("Filtra per intervallo..."), this, [this, column] { filterByRange(column); });
    // rangeFilter throws for a field that is not numeric, so the entry is disabled there.
    range->setEnabled(model_->table()->field(model_->column(column).field).isNumeric());
    QAction *clear = m->addAction(QStringLiteral("Togli filtro della colonna"), this,
                                  [this, column] { model_->clearFilter(column); });
    clear->setEnabled(model_->filterOf(column) != nullptr);
    QAction *clearAll = m->addAction(QStringLiteral("Togli tutti i filtri"), this, [this] { model_->clearFilters(); });
    clearAll->setEnabled(model_->filtered());
    m->addSeparator();

    // The column customisation list: every column, ticked when visible.
    QMenu *cols = m->addMenu(QStringLiteral("Personalizza colonne"));
    auto *list = new QListWidget(cols);
    list->setObjectName(QStringLiteral("columnCustomization"));
    // Items are added in model column order, since the handler below uses an item's row in the
    // list as the column number. Sorting the list would break that.
    for (int c = 0; c < model_->columnCount(); ++c) {
        auto *item = new QListWidgetItem(model_->caption(c), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(model_->isColumnVisible(c) ? Qt::Checked : Qt::Unchecked);
    }
    list->setMinimumHeight(std::min(model_->columnCount(), 20) * (list->fontMetrics().height() + 4));
    // Connected after the list is filled; otherwise setting the first ticks would already call
    // setColumnVisible.
    connect(list, &QListWidget::itemChanged, this, [this, list](QListWidgetItem *item) {
        model_->setColumnVisible(list->row(item), item->checkState() == Qt::Checked);
    });
    auto *wa = new QWidgetAction(cols);
    // The action takes ownership of the list, which is thus deleted along with the menu.
    wa->setDefaultWidget(list);
    cols->addAction(wa);
    return m;
}

} // namespace gl::views
