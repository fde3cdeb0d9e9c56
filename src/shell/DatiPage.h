#pragma once
// The page "Dati": the header panel Panel1 (the episode counters with their
// search arrows, the memo of decoded events, the language box and the
// product code), the readings grid over the cabinet's cdsLog and the import's
// progress bar with its "Annulla". The window runs the arrows' searches and
// the language box.
#include "Cabinet.h"
#include "GridModel.h"
#include "GridView.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

namespace gl::shell {

class DatiPage : public QWidget {
    Q_OBJECT
public:
    explicit DatiPage(cabinet::Cabinet &cabinet, QWidget *parent = nullptr);

    // Components, named as the window names its own.
    QWidget *Panel1 = nullptr;
    QGroupBox *gbAperturaPorte = nullptr, *gbBlackout = nullptr, *gbGuastiEventi = nullptr, *gbDaTogliere = nullptr;
    QPushButton *btnAperturaVanoA_I = nullptr, *btnAperturaVanoA_A = nullptr, *btn_AperturaVanoB_I = nullptr,
                *btnAperturaVanoB_A = nullptr, *btnBlackOUT_I = nullptr, *btnBlackOUT_A = nullptr,
                *btnEventiA_I = nullptr, *btnEventiA_A = nullptr, *btnEventiB_I = nullptr, *btnEventiB_A = nullptr,
                *btnEventiMONITOR_I = nullptr, *btnEventiMONITOR_A = nullptr;
    QLabel *lbMinutiAperturaVanoA = nullptr, *lbMinutiAperturaVanoB = nullptr, *lbTotaleBlackOUT = nullptr,
           *lbTotaleEventiA = nullptr, *lbTotaleEventiB = nullptr, *lbTotaleEventiMONITOR = nullptr,
           *lbProductCodeLetto = nullptr;
    QPlainTextEdit *memErrori = nullptr;
    QComboBox *cbLingua = nullptr; // item data: the language code
    QProgressBar *ProgressBar = nullptr;
    QPushButton *btnAnnullaCaricamento = nullptr;     // "Annulla" beside the bar, shown with it while an import runs
    views::GridModel *gridDatiDBTableView1 = nullptr; // columns, captions, sort and filter of the grid
    views::GridView *gridDatiElenco = nullptr;        // view gridDatiDBTableView1 over cdsLog

signals:
    // An arrow of the header: the search of `kind` (the field it tests:
    // "door", "door_B", "assenza_rete", "eventi_A", "eventi_B",
    // "eventi_monitor") backwards ("I") or forwards ("A").
    void arrowClicked(const QString &kind, const QString &direction);

private:
    void buildHeaderPanel();
};

} // namespace gl::shell
