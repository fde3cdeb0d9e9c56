#pragma once
// A Qt table model that reads a MemTable where it lives: no per-cell copies.
// It re-reads when the table says its content changed and follows the
// table's cursor; while the table's view updates are suspended it hears
// nothing (and answers no cell), and the last resume refreshes it once and
// reports the current row, so the grid can move its focus there.
#include "MemTable.h"

#include <QAbstractTableModel>

namespace gl {

class MemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MemTableModel(MemTable *table, QObject *parent = nullptr);

    MemTable *table() const { return table_; }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Display text of one value (dates in the regional short format with
    // seconds, floats without trailing noise).
    static QString displayText(const MemTable &t, int row, int field);

    int storageRow(int modelRow) const { return table_->rowAt(modelRow); }

signals:
    // The table's current row, as a model row, after a move or a resume.
    void currentRowChanged(int modelRow);

private:
    MemTable *table_;
    int rows_ = 0;
};

} // namespace gl
