#pragma once
// TFRM_Main: the main window. It owns the program's state (tables,
// connections, language fields, found-reading ids) and every handler; the
// handlers stay a few lines each and call into the subsystems. The pages are
// classes of their own (DatiPage, ChartPage, MinMaxPage, TestPage, ...) that
// hold their widgets; the window composes them, runs their buttons and ties
// them together. All of it is private: window tests go through FMainTestSurface.h.
//
// The class is split over several files by subsystem (FMain_<subsystem>.cpp);
// each section below lists the members that subsystem's file uses.
#include "MemTable.h"
#include "MemTableModel.h"
#include "Sqlite.h"
#include "RefStatements.h"
#include "GridModel.h"
#include "RefTableModel.h"
#include "RecordNavigator.h"
#include "GridSnapshot.h"
#include "FSceltaFTP.h"
#include "SftpDownload.h"
#include "ReportContent.h"
#include "Work.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <QTableView>
#include <QToolButton>
#include <memory>
#include <optional>

class QAbstractButton;
class QStatusBar;
namespace gl::cabinet {
class Cabinet;
struct PreparedLoad;
}
namespace gl::devicelog {
struct ImportWarning;
}
namespace gl::chart {
class ChartPage;
}
namespace gl::views {
class MinMaxPage;
}
namespace gl::refdb {
class DatabasePage;
class SitesPage;
}
class KeyStatePanel;
namespace gl::shell {
class DatiPage;
class HiddenPages;
class TestPage;
}
namespace gl::viewers {
class ViewerModel;
class ViewersPage;
}
namespace gl::evidence {
class EvidencePage;
struct Episode;
}
namespace gl::fleet {
class FleetPage;
}

class TFRM_Main : public QMainWindow {
    Q_OBJECT
public:
    explicit TFRM_Main(QWidget *parent = nullptr);
    ~TFRM_Main() override;

private:
    // The window tests reach the members below only through their surface.
    friend class TFRM_MainTestSurface;

    // ======================= shell (start-up, layout) =======================
    void FormCreate();
    void FormShow();
    // A hidden page keeps its place in the tab order and cannot be reached by any input.
    void setPageTabVisible(QWidget *page, bool visible);
    bool isPageTabVisible(QWidget *page) const;
    // A page's button runs a handler of the window; what it throws goes to the general error report.
    void onClick(QAbstractButton *button, void (TFRM_Main::*handler)());
    QStringList visibleTabCaptions() const;
    QString statusPanelText(int panel) const;
    void setStatusPanelText(int panel, const QString &text);
    // After a command wrote a file (export, "Salva Grafico", "Rapporto PDF"):
    // "Salvato: <name>" in status panel 1 until the next one, the whole path as tooltip.
    void showSaved(const QString &path);
    void showRibbonToolbar(bool open); // what a click on the tab "Main" does
    bool isRibbonToolbarOpen() const;
    QWidget *sceltaFTPWindow() const; // FRM_SceltaFTP once created, else null

    // State of the window.
    int32_t IDApertureA = 0, IDApertureB = 0, IDBlackOUT = 0, IDEventiA = 0, IDEventiMonitor = 0, IDEventiB = 0;
    QString LinguaTarget = QStringLiteral("IT");
    QString LinguaAttuale = QStringLiteral("IT");

    // The cabinet loaded: its folder, files, product code, warnings, tables and
    // the settings of its evidence (the date editors' range, the alarm delay).
    std::unique_ptr<gl::cabinet::Cabinet> cabinet;
    gl::MemTable *cdsLog = nullptr;           // readings: the cabinet's
    gl::MemTable *cdsMinMax = nullptr;        // daily extremes: the cabinet's
    std::unique_ptr<gl::MemTable> cdsGrafico; // chart table

    // The reference database, open for the whole run. Device files get a
    // read-only connection of their own per file inside the import.
    gl::sql::Connection SQLConnection{QStringLiteral("SQLConnection")};
    // What the checks of the reference file found (triggers, permissions),
    // each said once: on stderr and on the status bar's sixth panel.
    QStringList referenceNotesSaid;
    // The product code is the device's text: past this width it is cut (the
    // whole code in its tooltip) rather than widening the window.
    static constexpr int kProductCodeMaxWidth = 240;
    void showReferenceNotes(const QStringList &notes);

    // Ribbon.
    QWidget *Ribbon = nullptr;
    QToolButton *ribMain = nullptr; // the tab "Main"
    QWidget *bmMain = nullptr;      // its toolbar, shown when the tab is clicked
    QToolButton *dxCaricaLetture = nullptr;
    QToolButton *dxBarAmministratore = nullptr;
    QToolButton *dxBarExportExcel = nullptr;
    QToolButton *dxBarRapportoPDF = nullptr;
    QToolButton *dxBarImportFTP = nullptr;

    // Pages.
    QTabWidget *PageControl1 = nullptr;
    QWidget *pageEpisodi = nullptr, *pageFlotta = nullptr;
    gl::shell::DatiPage *pageDati = nullptr; // header panel, readings grid, progress bar
    gl::chart::ChartPage *pageGrafici = nullptr;
    gl::views::MinMaxPage *pageMinimoMassimo = nullptr;
    gl::shell::TestPage *pageTest = nullptr;            // the event-code test box and memfileScaricati
    gl::refdb::DatabasePage *pageDatabase = nullptr;    // "Errori" and "Traduzioni"
    gl::refdb::SitesPage *pageFTP = nullptr;            // the site list
    gl::viewers::ViewersPage *pageAccessiLog = nullptr; // access-log and user viewers, the log of access tries

    QStatusBar *StatusBar = nullptr;
    KeyStatePanel *keyStatePanel = nullptr; // panel 7

    // ======================= import =======================
    void dxCaricaLettureClick();
    // The import of the folder of the file `choose` gives (the open dialog's
    // answer; nullopt: cancelled), from the first step to the tail.
    void caricaLettureDa(const std::function<std::optional<QString>()> &choose);
    int GetFilesCount(const QString &Folder, const QString &WildCard) const;
    void showImportWarnings(const QList<gl::devicelog::ImportWarning> &warnings);
    // The folder read on a worker thread into tables apart, the event loop
    // running meanwhile with the bar and "Annulla" shown; null when the user
    // cancelled. Folder refusals and other errors are thrown as loading would.
    std::unique_ptr<gl::cabinet::PreparedLoad> loadApart(const QString &folder);
    // While an import or other long work runs, a command that would change
    // the cabinet is refused with a word in the status bar (true), never put off.
    bool refusedWhileBusy();
    bool refusesInputWhileLoading(QObject *o, QEvent *e); // an application event filter while an import runs
    bool loading_ = false;
    // Run on the worker before each file of an import is opened (its
    // position on the bar): tests hold an import there to act while it runs.
    std::function<void(int position)> importStepHook_;
    QString OpenPictureDialog1FileName; // the open dialog proposes the file chosen last

    // ======================= long work =======================
    // Export, report and chart built on a worker thread, the status bar's
    // bar and "Annulla" shown; meanwhile the window refuses input but for
    // the page tabs and scrolling. False: the user cancelled.
    bool workApart(const gl::Work &work);
    // The same for work that stays on the window's thread, answering between its steps.
    bool workHere(const gl::Work &work);
    bool refusesInputWhileWorking(QObject *o, QEvent *e);
    bool working_ = false;
    // Run on the worker before work apart begins: tests hold the work there to act while it runs.
    std::function<void()> workStartHook_;
    QProgressBar *pbLavoro = nullptr;
    QPushButton *btnAnnullaLavoro = nullptr;

    // ======================= grids =======================
    // The readings grid (gridDatiElenco, view gridDatiDBTableView1) is the page "Dati"'s.
    void buildPageDati(); // the arrows' searches, the language box, the grids' colours, memErrori
    void buildGrids();    // both grids take their cell colours here
    void VisualizzaDatiUtente();
    void VisualizzoTutteLeColonne(bool Visualizza);
    void VisualizzaDatiVanoB(bool Visualizza);
    // Background of a cell of either view before it is drawn (red by the highlighting rules).
    QVariant gridDatiDBTableView1CustomDrawCell(const gl::views::GridModel &Sender, int viewRow, int column) const;
    // The grid as the user sees it (visible columns, captions, view order and filter), for the export.
    gl::views::GridSnapshot gridSnapshot(QTableView *grid) const;

    // ======================= chart (page "Grafici") =======================
    // The page holds the chart, its series boxes and date editors; the
    // window runs the handlers of its buttons.
    void buildPageGrafici(); // wires the page to the log's cursor, the pages and the language
    void btnCalcoloCDSperGraficoClick();
    void btnSalvaGraficoClick();
    void btnNoZoomClick();

    // ======================= evidence (page "Episodi") =======================
    gl::evidence::EvidencePage *EvidenzaEpisodi = nullptr; // summary strip, episode grid, kind and delay boxes
    void buildPageEpisodi();
    // The messages of an event code in the language shown, for the episode grid.
    QStringList messaggiEvento(const QString &family, int32_t code);
    // Double click on an episode: the readings grid on its first reading, page "Dati".
    void gridEpisodiDblClick(const gl::evidence::Episode &episode);
    // The header counters' tooltips: the evidence's count and total time of their kind.
    void contatoriToolTip();

    // ======================= fleet (page "Flotta") =======================
    gl::fleet::FleetPage *FlottaArmadi = nullptr; // root, grid of cabinets, progress and cancel
    void buildPageFlotta();
    void refreshFlotta();                           // the sites' names read again, then a run
    void gridFlottaDblClick(const QString &folder); // that cabinet loaded as "Carica Letture" would, page "Dati"

    // ======================= refdb, events, navigation =======================
    // The four statements of the reference database (decoding and translation).
    gl::sql::Statement qryCercaErrori{SQLConnection, gl::refdb::sqlCercaErrori()};
    gl::sql::Statement qryCercoTraduzioneItaliano{SQLConnection, gl::refdb::sqlCercoTraduzioneItaliano()};
    gl::sql::Statement qryCercoTraduzione{SQLConnection, gl::refdb::sqlCercoTraduzione()};
    gl::sql::Statement qryCreoRigaTraduzione{SQLConnection, gl::refdb::sqlCreoRigaTraduzione()};
    void AproDatabase();
    void buildPageTest();     // the window runs its buttons
    void buildPageDatabase(); // the window runs the buttons of both maintenance pages
    void CercoRecord(const QString &TipoRicerca, const QString &Direzione);
    void cercoRecordSuspended(const QString &TipoRicerca, const QString &Direzione); // the search itself
    // memErrori describes the current reading: the arrows write it as they
    // search, any other move of the cursor (a click in the grid, a double
    // click on "Episodi", the chart) rewrites it with the messages of the
    // reading's event codes, and an import empties it.
    int memErroriRow = -1;           // the storage row of cdsLog that memErrori describes (-1: none)
    void followReadingInMemErrori(); // connects the cursor of cdsLog to memErroriLettura
    void memErroriLettura();         // memErrori for the current reading, unless it describes it already
    void svuotoMemErrori();          // an import: nothing described until the cursor moves
    void btnTestErroreClick();
    // Table readers of the maintenance pages (closed at start-up); their grids and toggles are the pages'.
    gl::refdb::RefTableModel tbErrori{SQLConnection, QStringLiteral("Errori"), gl::refdb::erroriColumns(), true};
    gl::refdb::RefTableModel tbTraduzioni{SQLConnection, QStringLiteral("traduzioni"), gl::refdb::traduzioniColumns(),
                                          true};
    gl::refdb::RefTableModel tbFTP{SQLConnection, QStringLiteral("ftp"), gl::refdb::ftpColumns(), false};
    gl::refdb::RefTableModel tbProfili{SQLConnection, QString::fromLatin1(gl::refdb::kProfileTable),
                                       gl::refdb::profiliColumns(), true};
    void btnAproTabellaErroriClick();
    void btnAproTabellaTraduzioniClick();
    void btnAproTabellaFTPClick();
    void btnAproTabellaProfiliClick();
    // The alarm profiles of the reference database into "Episodi"'s profile
    // box: at start-up and after every change on "Gestione Database".
    void caricoProfiliAllarme();

    // ======================= i18n =======================
    void TraducoOggetti(QWidget *Form, const QString &loc_LinguaTarget, const QString &loc_LinguaAttuale);
    void cbLinguaClick();
    // An Italian text of ours in the language shown, through the dictionary;
    // the Italian text itself without a usable dictionary.
    QString traduciTesto(const QString &italiano);

    // ======================= access, viewers =======================
    void dxBarAmministratoreClick();
    void VisualizzaDatiAmministratore();
    void VisualizzaDatiGestore();
    void buildPageAccessiLog(); // the window opens the viewers' files and fills the log of tries
    // After wrong codes the next try is checked only once the wait is over;
    // the window waits here, taking no input meanwhile.
    void waitForAccessTry();
    // A settings file that holds no codes because it is not clean: said once,
    // in the status bar and on stderr.
    void reportAccessSettingsProblem();
    // The log of access tries, shown to the administrator on "Accessi Log".
    void showAccessLog();
    // The open dialog (filter "Dati|*.db") shared by "Carica Letture", "Carica Accessi" and "Carica Users":
    // it proposes OpenPictureDialog1FileName, the file chosen last in any of the three. nullopt on cancel.
    std::optional<QString> OpenPictureDialog1Execute();
    // The access-log and user viewers; their files are opened read-only.
    gl::sql::Connection SQLConnectionAccessi{QStringLiteral("ConnectionIAccessi"), gl::sql::Connection::Mode::ReadOnly};
    gl::sql::Connection SQLConnectionUser{QStringLiteral("ConnectionIUser"), gl::sql::Connection::Mode::ReadOnly};
    gl::sql::TableReader FDaccessi{SQLConnectionAccessi, QStringLiteral("accessi"), QStringLiteral("id")};
    gl::sql::TableReader FDuser{SQLConnectionUser, QStringLiteral("users"), QStringLiteral("id")};
    void btnCaricaAccessiClick();
    void btnCaricaUserClick();
    void loadChosenViewerFile(gl::sql::Connection &conn, gl::sql::TableReader &reader, gl::viewers::ViewerModel &model);

    // ======================= sftp =======================
    void createSceltaFTP();                  // FRM_SceltaFTP, once at start-up, translated once
    TFRM_SceltaFTP *FRM_SceltaFTP = nullptr; // the dialog, owned below
    // A top-level window of its own, released before the connection it reads through.
    std::unique_ptr<TFRM_SceltaFTP> sceltaFTPOwner_;
    // The SSH and SFTP client of every visit (ScSSHClient with ScSFTPClient);
    // its host-key store ScFileStorage1 is its known-hosts file.
    gl::remote::SftpFetcher ScSSHClient;
    void dxBarImportFTPClick();
    // Visits one site; a failed connection is reported here and the command goes on.
    void ScaricoFileFTP(const QString &host, const QString &user, const QString &password, const QString &cartella,
                        int Porta, const QString &Nome);
    void ScSFTPClientDirectoryList(const QString &name); // one listing entry into memfileScaricati
    bool ScSSHClientServerKeyValidate(const QString &host, int port, const QString &keyType,
                                      const QString &fingerprint); // a host not recorded yet
    static QString GetRootDir(const QString &Cartella) { return gl::remote::GetRootDir(Cartella); }
    // What the current "Import FTP" did, for its closing message.
    struct FtpRunSummary {
        int sites = 0, files = 0, failedSites = 0, skippedFiles = 0;
    } ftpRun_;

    // ======================= xlsx =======================
    void dxBarExportExcelClick();

    // ======================= report =======================
    // "Rapporto PDF": the report of the chart's date range, in the language shown.
    void dxBarRapportoPDFClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildLayout();
    void buildRibbon();
    void buildStatusBar();
    bool shown_ = false;
    QWidget *headerPanel_ = nullptr; // Panel1, watched: its width is the pages' minimum
    gl::shell::HiddenPages *hiddenPages_ = nullptr;
};

// The one main window of the program (set while it exists).
extern TFRM_Main *FRM_Main;
