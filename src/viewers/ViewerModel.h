#pragma once
// A read-only table model for one auxiliary viewer: the listed columns of
// the file's table, rows in the order the reader gave them. Masked columns
// keep only whether a value was stored, never the value itself.
//
// View updates can be suspended (counted): while suspended the model sends
// no signals and the grid keeps showing what it showed; the last resume
// shows the current content once. Rows are replaced by remove + insert, not
// by a reset, so the grid keeps the user's column widths and hidden columns.
#include "ViewerLayout.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace gl::sql {
class TableReader;
}

namespace gl::viewers {

class ViewerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ViewerModel(ViewerLayout layout, QObject *parent = nullptr);

    const ViewerLayout &layout() const { return layout_; }

    // Reads every remaining row of an active reader. Throws UserError when
    // the reader's table lacks the ordering field. Leaves the model empty on error.
    void load(sql::TableReader &reader);
    void clear();

    // Named as the tables' own, so ViewsSuspended pairs them on every way out.
    void disableControls();
    void enableControls();
    int suspendCount() const { return suspended_; }

    // The text shown in place of a masked value.
    static QString maskText();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation o, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Content {
        int rows = 0;
        std::vector<QString> cells; // row-major; a null QString is an empty cell
    };
    void show(Content c);  // or keep it pending while suspended
    void apply(Content c); // the model signals for the change

    ViewerLayout layout_;
    QStringList captions_;
    Content shown_;
    Content pending_;
    bool hasPending_ = false;
    int suspended_ = 0;
};

} // namespace gl::viewers
