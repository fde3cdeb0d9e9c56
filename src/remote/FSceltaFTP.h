#pragma once
// TFRM_SceltaFTP, "Scelta FTP": the modal dialog in which the user ticks the
// sites to visit. It refills cdsFTP from the `ftp` table of the reference
// database at every showing; the download reads cdsFTP once it has closed.
#include "MemTable.h"
#include "SiteChoiceModel.h"
#include "Sqlite.h"

#include <QDialog>
#include <QPushButton>
#include <QTableView>
#include <memory>

class TFRM_SceltaFTP : public QDialog {
    Q_OBJECT
public:
    // `conn` is the main window's reference-database connection; it outlives the dialog.
    explicit TFRM_SceltaFTP(gl::sql::Connection &conn, QWidget *parent = nullptr);
    ~TFRM_SceltaFTP() override;

    std::unique_ptr<gl::MemTable> cdsFTP; // the site list, refilled at every showing
    gl::sql::TableReader tbFTP;           // table ftp of the reference database, ID order
    gl::remote::SiteChoiceModel *dsFTP = nullptr;
    QTableView *cxGrid1 = nullptr; // table view cxGridDBTableView1
    QPushButton *btnContinua = nullptr;
    QPushButton *btnAnnulla = nullptr;

    void FormShow();
    void btnContinuaClick();
    void btnAnnullaClick();

protected:
    void showEvent(QShowEvent *e) override;
};
