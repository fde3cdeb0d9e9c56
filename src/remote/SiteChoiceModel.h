#pragma once
// The grid model of the site-choice dialog: three columns over cdsFTP
// (Scelta as a check box, Nome, Host). User, Password, Porta and Cartella
// are never shown. Column captions can be set (the window translation
// writes them through setHeaderData).
#include "MemTable.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace gl::remote {

class SiteChoiceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SiteChoiceModel(MemTable *cdsFTP, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A click on the check box switches Scelta between "S" and "N" and posts it.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation o, const QVariant &value, int role = Qt::EditRole) override;

    // The cdsFTP field shown in a column.
    QString fieldName(int column) const;

private:
    MemTable *t_;
    int rows_ = 0;
    int fields_[3];
    QStringList captions_;
};

} // namespace gl::remote
