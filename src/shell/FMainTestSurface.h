#pragma once
// The window tests' way into TFRM_Main. The window keeps its pages, tables
// and handlers private; a test reaches what it checks through these
// accessors, named as the members they return, so everything the tests rely
// on is listed here, grouped as in FMain.h. A page's widgets are the page's
// public members: a test reaches them through the page (pageGrafici()->edDataDa).
// Nothing in the program uses it.
#include "FMain.h"

#include "ChartPage.h"
#include "DatiPage.h"
#include "MinMaxPage.h"
#include "ReferencePages.h"
#include "TestPage.h"
#include "ViewersPage.h"

class TFRM_MainTestSurface {
public:
    // Tests read and drive the window alike, so a const window is accepted too.
    explicit TFRM_MainTestSurface(const TFRM_Main &w) : w_(const_cast<TFRM_Main &>(w)) {}

    // shell (start-up, layout)
    void setPageTabVisible(QWidget *page, bool visible) const { w_.setPageTabVisible(page, visible); }
    bool isPageTabVisible(QWidget *page) const { return w_.isPageTabVisible(page); }
    QStringList visibleTabCaptions() const { return w_.visibleTabCaptions(); }
    QString statusPanelText(int panel) const { return w_.statusPanelText(panel); }
    void setStatusPanelText(int panel, const QString &text) const { w_.setStatusPanelText(panel, text); }
    bool isRibbonToolbarOpen() const { return w_.isRibbonToolbarOpen(); }
    QWidget *sceltaFTPWindow() const { return w_.sceltaFTPWindow(); }
    auto &IDApertureA() const { return w_.IDApertureA; }
    auto &IDApertureB() const { return w_.IDApertureB; }
    auto &IDBlackOUT() const { return w_.IDBlackOUT; }
    auto &IDEventiA() const { return w_.IDEventiA; }
    auto &IDEventiMonitor() const { return w_.IDEventiMonitor; }
    auto &IDEventiB() const { return w_.IDEventiB; }
    auto &LinguaTarget() const { return w_.LinguaTarget; }
    auto &LinguaAttuale() const { return w_.LinguaAttuale; }
    auto &cabinet() const { return w_.cabinet; }
    auto &cdsLog() const { return w_.cdsLog; }
    auto &cdsMinMax() const { return w_.cdsMinMax; }
    auto &cdsGrafico() const { return w_.cdsGrafico; }
    auto &SQLConnection() const { return w_.SQLConnection; }
    auto &Ribbon() const { return w_.Ribbon; }
    auto &ribMain() const { return w_.ribMain; }
    auto &bmMain() const { return w_.bmMain; }
    auto &dxCaricaLetture() const { return w_.dxCaricaLetture; }
    auto &dxBarAmministratore() const { return w_.dxBarAmministratore; }
    auto &dxBarExportExcel() const { return w_.dxBarExportExcel; }
    auto &dxBarRapportoPDF() const { return w_.dxBarRapportoPDF; }
    auto &dxBarImportFTP() const { return w_.dxBarImportFTP; }
    auto &PageControl1() const { return w_.PageControl1; }
    auto &pageDati() const { return w_.pageDati; } // page "Dati": header panel, readings grid, progress bar
    auto &pageMinimoMassimo() const { return w_.pageMinimoMassimo; } // page "Minimo / Massimo": its grid
    auto &pageEpisodi() const { return w_.pageEpisodi; }
    auto &pageFlotta() const { return w_.pageFlotta; }
    auto &pageTest() const { return w_.pageTest; }             // page "Test": event-code test box, memfileScaricati
    auto &pageDatabase() const { return w_.pageDatabase; }     // page "Gestione Database": both tables' grids
    auto &pageFTP() const { return w_.pageFTP; }               // page "Gestione FTP": the site grid
    auto &pageAccessiLog() const { return w_.pageAccessiLog; } // page "Accessi Log": both viewers, the tries
    auto &StatusBar() const { return w_.StatusBar; }
    auto &keyStatePanel() const { return w_.keyStatePanel; }

    // import
    void dxCaricaLettureClick() const { w_.dxCaricaLettureClick(); }
    auto &OpenPictureDialog1FileName() const { return w_.OpenPictureDialog1FileName; }
    auto &importStepHook() const { return w_.importStepHook_; }
    auto &workStartHook() const { return w_.workStartHook_; }
    bool working() const { return w_.working_; }
    auto &pbLavoro() const { return w_.pbLavoro; }
    auto &btnAnnullaLavoro() const { return w_.btnAnnullaLavoro; }
    bool loading() const { return w_.loading_; }

    // grids
    void VisualizzaDatiVanoB(bool Visualizza) const { w_.VisualizzaDatiVanoB(Visualizza); }
    gl::views::GridSnapshot gridSnapshot(QTableView *grid) const { return w_.gridSnapshot(grid); }

    // chart (page "Grafici": its widgets and operations are the page's)
    auto &pageGrafici() const { return w_.pageGrafici; }
    void btnCalcoloCDSperGraficoClick() const { w_.btnCalcoloCDSperGraficoClick(); }
    void btnSalvaGraficoClick() const { w_.btnSalvaGraficoClick(); }
    void btnNoZoomClick() const { w_.btnNoZoomClick(); }

    // evidence (page "Episodi")
    auto &EvidenzaEpisodi() const { return w_.EvidenzaEpisodi; }

    // fleet (page "Flotta")
    auto &FlottaArmadi() const { return w_.FlottaArmadi; }
    void refreshFlotta() const { w_.refreshFlotta(); }

    // refdb, events, navigation
    auto &tbErrori() const { return w_.tbErrori; }
    auto &tbFTP() const { return w_.tbFTP; }
    auto &tbProfili() const { return w_.tbProfili; }

    // i18n
    void cbLinguaClick() const { w_.cbLinguaClick(); }
    // The target language comes before the current one, and as both are strings a swapped call
    // still compiles. The wrapper leaves LinguaTarget and LinguaAttuale alone; the codes passed
    // here are arguments only.
    void TraducoOggetti(QWidget *form, const QString &target, const QString &current) const
    {
        w_.TraducoOggetti(form, target, current);
    }

    // access, viewers
    void VisualizzaDatiAmministratore() const { w_.VisualizzaDatiAmministratore(); }
    void VisualizzaDatiGestore() const { w_.VisualizzaDatiGestore(); }
    auto &SQLConnectionAccessi() const { return w_.SQLConnectionAccessi; }
    auto &SQLConnectionUser() const { return w_.SQLConnectionUser; }
    auto &FDaccessi() const { return w_.FDaccessi; }
    auto &FDuser() const { return w_.FDuser; }

    // sftp
    auto &FRM_SceltaFTP() const { return w_.FRM_SceltaFTP; }
    auto &ScSSHClient() const { return w_.ScSSHClient; }
    // Takes the host key's details as plain arguments, so a test can put the question with values
    // of its own and check the answer returned.
    bool ScSSHClientServerKeyValidate(const QString &host, int port, const QString &keyType,
                                      const QString &fingerprint) const
    {
        return w_.ScSSHClientServerKeyValidate(host, port, keyType, fingerprint);
    }

    // xlsx
    void dxBarExportExcelClick() const { w_.dxBarExportExcelClick(); }
    void dxBarRapportoPDFClick() const { w_.dxBarRapportoPDFClick(); }

private:
    // Not owned: the window must outlive the surface and every reference taken from it. The
    // constructor casts const away, so writing through a surface is defined only if the window
    // object itself was not created const. A reference member also means a surface can be copied
    // but not assigned.
    TFRM_Main &w_;
};

// surface(w).cdsLog(): the surface of window `w`, for one expression.
inline TFRM_MainTestSurface surface(const TFRM_Main &w) { return TFRM_MainTestSurface(w); }
