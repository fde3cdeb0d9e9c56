#include "SiteChoiceModel.h"

#include "ShownText.h"

namespace gl::remote {

SiteChoiceModel::SiteChoiceModel(MemTable *cdsFTP, QObject *parent)
    : QAbstractTableModel(parent),
      t_(cdsFTP), captions_{QStringLiteral("Scelta"), QStringLiteral("Nome"), QStringLiteral("Host")}
{
    // Must run while captions_ still holds the field names. setHeaderData later overwrites the
    // captions, but fields_ keeps the indices found here, so data and fieldName are unaffected by
    // a translated header.
    for (int c = 0; c < 3; ++c) fields_[c] = t_->fieldByName(captions_[c]);
    rows_ = t_->recordCount();
    connect(t_, &MemTable::dataReset, this, [this] {
        beginResetModel();
        // Changes only between begin and end, so that views drop their old indexes before the new
        // count applies.
        rows_ = t_->recordCount();
        endResetModel();
    });
}

int SiteChoiceModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }
int SiteChoiceModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 3; }

QString SiteChoiceModel::fieldName(int column) const
{
    return column >= 0 && column < 3 ? t_->field(fields_[column]).name : QString();
}

QVariant SiteChoiceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_) return {};
    const int row = t_->rowAt(index.row());
    if (row < 0) return {};
    if (index.column() == 0) {
        if (role == Qt::CheckStateRole)
            return t_->textAt(row, fields_[0]) == QLatin1String("S") ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole) return escapedForDisplay(t_->textAt(row, fields_[index.column()]));
    return {};
}

bool SiteChoiceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= rows_) return false;
    // Only Qt::Checked counts as a tick; a partially checked value is stored as "N".
    const bool ticked = value.toInt() == Qt::Checked;
    // The edit applies to the table's current row, so the move comes first. The table stays on the
    // clicked row afterwards.
    t_->moveToRow(t_->rowAt(index.row()));
    t_->edit();
    t_->setText(fields_[0], ticked ? QStringLiteral("S") : QStringLiteral("N"));
    t_->post();
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags SiteChoiceModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant SiteChoiceModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && section >= 0 && section < 3 && (role == Qt::DisplayRole || role == Qt::EditRole))
        return captions_[section];
    if (o == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    return {};
}

bool SiteChoiceModel::setHeaderData(int section, Qt::Orientation o, const QVariant &value, int role)
{
    if (o != Qt::Horizontal || section < 0 || section >= 3 || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    captions_[section] = value.toString();
    emit headerDataChanged(o, section, section);
    return true;
}

} // namespace gl::remote
