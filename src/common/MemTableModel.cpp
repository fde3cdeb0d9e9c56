/*
 * Presents a MemTable to Qt item views as a flat, read-only grid. View rows are index positions,
 * which data() turns into storage rows before reading values. The table's signals drive all
 * updates: a data reset becomes a model reset, and cursor and label changes are passed on.
 */
#include "MemTableModel.h"

#include "DateTime.h"

#include <QLocale>

namespace gl {

MemTableModel::MemTableModel(MemTable *table, QObject *parent) : QAbstractTableModel(parent), table_(table)
{
    rows_ = table_->recordCount();
    connect(table_, &MemTable::dataReset, this, [this] {
        beginResetModel();
        // The table has already changed when it signals, so the old count is kept in rows_ until
        // the reset has begun; views never see the count change outside a reset.
        rows_ = table_->recordCount();
        endResetModel();
    });
    // MemTable works out the cursor position only for a connected listener, so with this
    // connection a move may cost a sort of the index.
    connect(table_, &MemTable::cursorMoved, this, [this](int pos) { emit currentRowChanged(pos); });
    connect(table_, &MemTable::fieldLabelChanged, this,
            [this](int f) { emit headerDataChanged(Qt::Horizontal, f, f); });
}

int MemTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }
int MemTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : table_->fieldCount(); }

QString MemTableModel::displayText(const MemTable &t, int row, int f)
{
    // Nulls show as blank; without this test they would read as 0 or the zero date.
    if (t.isNullAt(row, f)) return {};
    const FieldDef &fd = t.field(f);
    switch (fd.type) {
    case FieldType::DateTime:
        return dt::formatShortDateTime(t.floatAt(row, f));
    case FieldType::Date:
        return QLocale::system().toString(dt::toDate(t.floatAt(row, f)), QLocale::ShortFormat);
    case FieldType::Float:
    case FieldType::Currency:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3.
        return QString::number(t.floatAt(row, f), 'g', 15);
    case FieldType::Integer:
        return QString::number(t.intAt(row, f));
    case FieldType::Text:
        return t.textAt(row, f);
    }
    return {};
}

QVariant MemTableModel::data(const QModelIndex &index, int role) const
{
    // While the table's view updates are suspended the grid shows nothing new:
    // a repaint then must neither read half-loaded rows nor sort the index.
    if (!index.isValid() || index.row() >= rows_ || table_->controlsDisabled()) return {};
    // rowAt may sort the index first, which is why the suspension test above has to precede it.
    const int row = table_->rowAt(index.row());
    if (row < 0) return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(*table_, row, index.column());
    case Qt::EditRole:
        // The raw value, so a date-time comes out as its day count, not as formatted text.
        return table_->valueAt(row, index.column());
    case Qt::TextAlignmentRole:
        return table_->field(index.column()).isNumeric() ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant MemTableModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal && section >= 0 && section < table_->fieldCount()) return table_->field(section).label();
    if (o == Qt::Vertical) return section + 1;
    return {};
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
}

} // namespace gl
