/*
 * Turns a reader's rows into text cells in one flat vector and serves them to a view. load()
 * builds the new content aside and passes it to show(), which applies it at once or, while updates
 * are suspended, keeps it for the last enableControls(). clear() takes the same path with empty
 * content. Captions are a separate list that the view may change, while columns are still looked
 * up by the layout's names.
 */
#include "ViewerModel.h"

#include "Sqlite.h"

#include <QLocale>
#include <sqlite3.h> // the storage classes a cell is shown by

namespace gl::viewers {

ViewerModel::ViewerModel(ViewerLayout layout, QObject *parent) : QAbstractTableModel(parent), layout_(std::move(layout))
{
    // Reads the member, because the parameter has already been moved from.
    for (const auto &c : layout_.columns) captions_ << c.name;
}

QString ViewerModel::maskText()
{
    // A fixed length, so the mask tells nothing about the stored password.
    return QStringLiteral("********");
}

// The value as the database returns it, as text.
static QString cellText(const sql::TableReader &r, int col)
{
    switch (r.storageType(col)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QString::number(r.asInt64(col));
    case SQLITE_FLOAT:
        // The shortest text that reads back as the same double: 0.1 shows as 0.1, without a tail
        // of rounding digits.
        return QString::number(r.asDouble(col), 'g', QLocale::FloatingPointShortest);
    default:
        return QString::fromUtf8(r.asBytes(col));
    }
}

void ViewerModel::load(sql::TableReader &reader)
{
    // Clearing before requireColumn() can throw is what keeps the previous file's rows from
    // surviving a failed load.
    clear();
    reader.requireColumn(layout_.orderField);
    std::vector<int> source; // the file's column of each listed column, -1 when it has none
    for (const auto &c : layout_.columns) source.push_back(reader.columnIndex(c.name));
    Content c;
    while (!reader.eof()) {
        for (size_t i = 0; i < source.size(); ++i) {
            const int s = source[i];
            if (s < 0) {
                // A column the file lacks still gets a cell, because data() relies on every row
                // having as many cells as the layout has columns.
                c.cells.emplace_back();
            } else if (layout_.columns[i].masked) {
                // Only whether something is stored: the value never enters the program.
                const bool empty = reader.isNull(s) || reader.byteSize(s) == 0;
                c.cells.push_back(empty ? QString() : maskText());
            } else {
                c.cells.push_back(cellText(reader, s));
            }
        }
        ++c.rows;
        reader.next();
    }
    show(std::move(c));
}

void ViewerModel::clear() { show({}); }

void ViewerModel::show(Content c)
{
    if (suspended_ > 0) {
        // Replaces what was pending: a clear() and a load() under one suspension end in a single
        // change, the loaded rows.
        pending_ = std::move(c);
        hasPending_ = true;
        return;
    }
    apply(std::move(c));
}

void ViewerModel::apply(Content c)
{
    // Qt's row signals need a last row not below the first; with no rows the last would be -1, so
    // an empty side sends none.
    if (shown_.rows > 0) {
        beginRemoveRows({}, 0, shown_.rows - 1);
        shown_ = {};
        endRemoveRows();
    }
    if (c.rows > 0) {
        beginInsertRows({}, 0, c.rows - 1);
        shown_ = std::move(c);
        endInsertRows();
    }
}

void ViewerModel::disableControls() { ++suspended_; }

void ViewerModel::enableControls()
{
    // A surplus call is ignored, so the count can't fall below zero and upset the next pairing.
    if (suspended_ == 0) return;
    if (--suspended_ > 0 || !hasPending_) return;
    hasPending_ = false;
    apply(std::exchange(pending_, {}));
}

int ViewerModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : shown_.rows; }

int ViewerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(layout_.columns.size());
}

QVariant ViewerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= shown_.rows || index.column() >= columnCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // With five columns, row 2 column 3 is cell 2 * 5 + 3 = 13.
    const QString &t = shown_.cells[size_t(index.row()) * layout_.columns.size() + size_t(index.column())];
    return t.isNull() ? QVariant() : QVariant(t);
}

QVariant ViewerModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole) && section >= 0 &&
        section < captions_.size())
        return captions_[section];
    return QAbstractTableModel::headerData(section, o, role);
}

bool ViewerModel::setHeaderData(int section, Qt::Orientation o, const QVariant &value, int role)
{
    if (o != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
        section >= captions_.size())
        return false;
    captions_[section] = value.toString();
    emit headerDataChanged(o, section, section);
    return true;
}

Qt::ItemFlags ViewerModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable; // never editable
}

} // namespace gl::viewers
