#include "FSceltaFTP.h"

#include "ColumnChooser.h"
#include "Errors.h"
#include "Prompts.h"
#include "SiteList.h"

#include <QHeaderView>
#include <QHBoxLayout>
#include <QVBoxLayout>

TFRM_SceltaFTP::TFRM_SceltaFTP(gl::sql::Connection &conn, QWidget *parent)
    : QDialog(parent), cdsFTP(gl::remote::makeFtpTable(this)), tbFTP(conn, QStringLiteral("ftp"), QStringLiteral("ID"))
{
    setObjectName(QStringLiteral("FRM_SceltaFTP"));
    setWindowTitle(QStringLiteral("Scelta FTP"));
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(9);
    setFont(f);
    resize(515, 275);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    dsFTP = new gl::remote::SiteChoiceModel(cdsFTP.get(), this);
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGrid1->setModel(dsFTP);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers); // Nome and Host are read-only
    cxGrid1->verticalHeader()->setVisible(false);
    cxGrid1->verticalHeader()->setDefaultSectionSize(20);
    cxGrid1->setStyleSheet(QStringLiteral("QTableView { gridline-color: palette(button); }"));
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->setColumnWidth(0, 60);
    cxGrid1->setColumnWidth(1, 180);
    // Quick show/hide of columns from the column header.
    gl::offerColumnChooser(cxGrid1);
    v->addWidget(cxGrid1, 1);

    // "Continua" spans the bottom row but for "Annulla" at its right.
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    btnContinua = new QPushButton(QStringLiteral("Continua"), this);
    btnContinua->setObjectName(QStringLiteral("btnContinua"));
    btnContinua->setFixedHeight(25);
    btnContinua->setAutoDefault(false);
    connect(btnContinua, &QPushButton::clicked, this, [this] { gl::guarded([&] { btnContinuaClick(); }); });
    buttons->addWidget(btnContinua, 1);
    btnAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    btnAnnulla->setObjectName(QStringLiteral("btnAnnulla"));
    btnAnnulla->setFixedSize(110, 25);
    btnAnnulla->setAutoDefault(false);
    connect(btnAnnulla, &QPushButton::clicked, this, [this] { gl::guarded([&] { btnAnnullaClick(); }); });
    buttons->addWidget(btnAnnulla);
    v->addLayout(buttons);
}

TFRM_SceltaFTP::~TFRM_SceltaFTP() = default;

void TFRM_SceltaFTP::showEvent(QShowEvent *e)
{
    FormShow();
    QDialog::showEvent(e);
}

void TFRM_SceltaFTP::FormShow()
{
    // When the table cannot be read the dialog still opens, with what it
    // held from its previous showing.
    try {
        gl::remote::fillSiteTable(*cdsFTP, tbFTP);
    } catch (const std::exception &e) {
        gl::prompts().message(gl::errorText(e));
    }
    tbFTP.deactivate(); // the reader is not kept open between showings
}

// "Continua" lets the caller go on to the download; "Annulla", Escape and
// the close box reject the dialog, and the caller visits nothing.
void TFRM_SceltaFTP::btnContinuaClick() { accept(); }
void TFRM_SceltaFTP::btnAnnullaClick() { reject(); }
