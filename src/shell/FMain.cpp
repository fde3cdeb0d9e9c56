#include "FMain.h"

#include "Cabinet.h"
#include "ChartPage.h"
#include "ChartTable.h"
#include "DatiPage.h"
#include "ErrorTexts.h"
#include "HiddenPages.h"
#include "KeyStatePanel.h"
#include "MinMaxPage.h"
#include "OutsideText.h"
#include "QtTranslations.h"
#include "ReferencePages.h"
#include "SiteList.h"
#include "Prompts.h"
#include "RibbonIcons.h"
#include "ShownText.h"
#include "TestPage.h"
#include "ViewersPage.h"
#include "WindowTranslation.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>

// Set by the constructor, so it points to the window created last; it is null before that and
// after that window is destroyed.
TFRM_Main *FRM_Main = nullptr;

static constexpr int kPagesMinimumWidth = 400;

TFRM_Main::TFRM_Main(QWidget *parent) : QMainWindow(parent)
{
    FRM_Main = this;
    setObjectName(QStringLiteral("FRM_Main"));
    setWindowTitle(QStringLiteral("Glacelog 6.1"));
    cabinet = std::make_unique<gl::cabinet::Cabinet>();
    cdsLog = &cabinet->log();
    cdsMinMax = &cabinet->minMax();
    cdsGrafico = gl::chart::makeChartTable();
    buildLayout();
    // The core words its errors in English; the window reports them in its language.
    gl::setErrorWording([this](const QString &text) {
        return gl::shownErrorText(text, [this](const QString &italiano) { return traduciTesto(italiano); });
    });
    FormCreate();
}

TFRM_Main::~TFRM_Main()
{
    // The widgets go first: while they are torn down they still read the tables.
    delete takeCentralWidget();
    gl::setErrorWording({});
    if (FRM_Main == this) FRM_Main = nullptr;
}

void TFRM_Main::buildLayout()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    buildRibbon();
    v->addWidget(Ribbon);

    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(false);
    // A page is a plain widget or a page class of its own; either way its tab makes it a sheet.
    const auto addPage = [this](auto *&page, const char *name, const QString &caption, auto &&make) {
        page = make();
        page->setObjectName(QString::fromLatin1(name));
        gl::refdb::setElementKind(page, gl::refdb::ElementKind::Page);
        PageControl1->addTab(page, caption);
    };
    const auto plain = [this] { return new QWidget(PageControl1); };
    addPage(pageDati, "pageDati", QStringLiteral("Dati"),
            [this] { return new gl::shell::DatiPage(*cabinet, PageControl1); });
    addPage(pageGrafici, "pageGrafici", QStringLiteral("Grafici"),
            [this] { return new gl::chart::ChartPage(*cabinet, *cdsGrafico, PageControl1); });
    addPage(pageMinimoMassimo, "pageMinimoMassimo", QStringLiteral("Minimo / Massimo"),
            [this] { return new gl::views::MinMaxPage(*cabinet, PageControl1); });
    addPage(pageEpisodi, "pageEpisodi", QStringLiteral("Episodi"), plain);
    addPage(pageFlotta, "pageFlotta", QStringLiteral("Flotta"), plain);
    addPage(pageTest, "pageTest", QStringLiteral("Test"), [this] { return new gl::shell::TestPage(PageControl1); });
    addPage(pageDatabase, "pageDatabase", QStringLiteral("Gestione Database"),
            [this] { return new gl::refdb::DatabasePage(tbErrori, tbTraduzioni, tbProfili, PageControl1); });
    addPage(pageFTP, "pageFTP", QStringLiteral("Gestione FTP"), [this] {
        // A site's name names its folder beside the program: the grid takes no
        // name the download would refuse.
        tbFTP.setTextCheck(QStringLiteral("Nome"), &gl::remote::siteNameProblem);
        return new gl::refdb::SitesPage(tbFTP, PageControl1);
    });
    addPage(pageAccessiLog, "pageAccessiLog", QStringLiteral("Accessi Log"),
            [this] { return new gl::viewers::ViewersPage(PageControl1); });
    hiddenPages_ = new gl::shell::HiddenPages(PageControl1);
    // The client area is 1165 x 586 whatever a page would like: a page's own
    // minimum must not stretch the window (a page that needs more is laid out
    // to fit, not the window around it).
    PageControl1->setMinimumSize(kPagesMinimumWidth, 200);
    v->addWidget(PageControl1, 1);
    setCentralWidget(central);

    buildPageDati();

    buildPageGrafici();
    buildPageEpisodi();
    buildPageFlotta();
    buildPageTest();
    buildPageDatabase();
    buildPageAccessiLog();
    buildStatusBar();
    // The client area: ribbon, pages and status bar together.
    resize(1165, 586);
}

// The ribbon stays minimised to its tab row; the tab "Main" drops its
// toolbar down over the pages, which closes again once a command is chosen
// or the user clicks elsewhere.
static QFrame *tintedFrame(QWidget *parent, const char *name, const QColor &background, Qt::WindowFlags flags = {})
{
    auto *f = new QFrame(parent, flags);
    f->setObjectName(QString::fromLatin1(name));
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, background);
    f->setPalette(p);
    return f;
}

void TFRM_Main::buildRibbon()
{
    Ribbon = tintedFrame(this, "Ribbon", QColor(0xdf, 0xe9, 0xf5));
    Ribbon->setFixedHeight(27);
    auto *h = new QHBoxLayout(Ribbon);
    h->setContentsMargins(6, 3, 6, 0);
    h->setSpacing(2);
    ribMain = new QToolButton(Ribbon);
    ribMain->setObjectName(QStringLiteral("ribMain"));
    ribMain->setText(QStringLiteral("Main"));
    ribMain->setCheckable(true);
    ribMain->setAutoRaise(true);
    ribMain->setFixedHeight(24);
    ribMain->setMinimumWidth(64);
    ribMain->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid #b4c6dd; border-bottom: none; border-top-left-radius: 3px;"
                       " border-top-right-radius: 3px; background: #eaf1f9; padding: 0 14px; }"
                       "QToolButton:hover { border-color: #8ea9cc; background: #f4f8fc; }"
                       "QToolButton:checked { border-color: #8ea9cc; background: #fbfdff; }"));
    h->addWidget(ribMain);
    h->addStretch(1);

    // Qt::Popup makes the bar a top-level window despite its parent: it floats over the pages
    // instead of taking layout space, and Qt closes it on a click outside.
    QFrame *bar = tintedFrame(this, "bmMain", QColor(0xfb, 0xfd, 0xff), Qt::Popup);
    bar->setFrameShape(QFrame::StyledPanel);
    bmMain = bar;
    auto *bh = new QHBoxLayout(bmMain);
    bh->setContentsMargins(6, 4, 6, 4);
    bh->setSpacing(4);
    using gl::shell::RibbonIcon;
    // Creates a command button, stores it in the member passed by reference and binds its click to
    // a member function. The popup is hidden before the handler runs, so it is gone when a command
    // opens a dialog of its own.
    const auto cmd = [this, bh](QToolButton *&b, const char *name, const QString &caption, RibbonIcon icon,
                                void (TFRM_Main::*handler)()) {
        b = new QToolButton(bmMain);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolTip(caption);
        b->setIcon(gl::shell::ribbonIcon(icon));
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setMinimumWidth(88);
        connect(b, &QToolButton::clicked, this, [this, handler] {
            bmMain->hide();
            gl::guarded([&] { (this->*handler)(); });
        });
        bh->addWidget(b);
    };
    cmd(dxCaricaLetture, "dxCaricaLetture", QStringLiteral("Carica Letture"), RibbonIcon::CaricaLetture,
        &TFRM_Main::dxCaricaLettureClick);
    cmd(dxBarAmministratore, "dxBarAmministratore", QStringLiteral("Amministratore"), RibbonIcon::Amministratore,
        &TFRM_Main::dxBarAmministratoreClick);
    cmd(dxBarExportExcel, "dxBarExportExcel", QStringLiteral("Export Excel"), RibbonIcon::ExportExcel,
        &TFRM_Main::dxBarExportExcelClick);
    cmd(dxBarRapportoPDF, "dxBarRapportoPDF", QStringLiteral("Rapporto PDF"), RibbonIcon::RapportoPDF,
        &TFRM_Main::dxBarRapportoPDFClick);
    cmd(dxBarImportFTP, "dxBarImportFTP", QStringLiteral("Import FTP"), RibbonIcon::ImportFTP,
        &TFRM_Main::dxBarImportFTPClick);
    bh->addStretch(1);
    bmMain->hide();
    bmMain->installEventFilter(this);
    connect(ribMain, &QToolButton::toggled, this, &TFRM_Main::showRibbonToolbar);
}

// Runs when ribMain is toggled. The popup is placed in screen coordinates, so position and width
// are worked out at each opening and follow a window that was moved or resized since.
void TFRM_Main::showRibbonToolbar(bool open)
{
    if (!open) {
        bmMain->hide();
        return;
    }
    const QPoint at = Ribbon->mapToGlobal(QPoint(0, Ribbon->height()));
    bmMain->setGeometry(at.x(), at.y(), Ribbon->width(), bmMain->sizeHint().height());
    bmMain->show();
}

bool TFRM_Main::isRibbonToolbarOpen() const { return bmMain->isVisible(); }

bool TFRM_Main::eventFilter(QObject *o, QEvent *e)
{
    // The popup closes on its own (a command, a click elsewhere, Esc): the tab follows.
    if (o == bmMain && e->type() == QEvent::Hide) {
        const QSignalBlocker block(ribMain);
        ribMain->setChecked(false);
    }
    if (o == headerPanel_ && e->type() == QEvent::LayoutRequest) {
        const int frame = PageControl1->width() - headerPanel_->parentWidget()->width(); // the page "Dati"'s
        PageControl1->setMinimumWidth(std::max(kPagesMinimumWidth, headerPanel_->minimumSizeHint().width() + frame));
    }
    return QMainWindow::eventFilter(o, e);
}

void TFRM_Main::buildPageDati()
{
    connect(pageDati, &gl::shell::DatiPage::arrowClicked, this, [this](const QString &kind, const QString &direction) {
        gl::guarded([&] { CercoRecord(kind, direction); });
    });
    connect(pageDati->cbLingua, QOverload<int>::of(&QComboBox::activated), this,
            [this] { gl::guarded([&] { cbLinguaClick(); }); });
    // Texts that the default width cannot hold widen the window rather than
    // being clipped (the pages' own minimum keeps other pages from doing so).
    headerPanel_ = pageDati->Panel1;
    headerPanel_->installEventFilter(this);
    buildGrids();
    followReadingInMemErrori();
}

void TFRM_Main::buildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setFixedHeight(23);
    StatusBar->setContentsMargins(0, 0, 0, 0);
    StatusBar->setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    const int widths[] = {150, 150, 150, 150, 150, 100};
    for (int i = 0; i < 6; ++i) {
        auto *l = new QLabel(StatusBar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setTextFormat(Qt::PlainText); // site names, file names: never markup
        l->setFixedWidth(widths[i]);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setIndent(3);
        StatusBar->addWidget(l);
    }
    // The panels add up to more than the window is wide: the empty container
    // gives way first, so the keyboard state stays readable.
    auto *container = new QFrame(StatusBar);
    container->setObjectName(QStringLiteral("StatusPanel6"));
    container->setFrameShape(QFrame::Panel);
    container->setFrameShadow(QFrame::Sunken);
    container->setMinimumWidth(0);
    container->setMaximumWidth(220);
    container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Long work shows its bar and "Annulla" there, the container otherwise empty.
    auto *workLayout = new QHBoxLayout(container);
    workLayout->setContentsMargins(2, 0, 2, 0);
    workLayout->setSizeConstraint(QLayout::SetNoConstraint); // the panels' widths stay as they are
    workLayout->setSpacing(3);
    pbLavoro = new QProgressBar(container);
    pbLavoro->setObjectName(QStringLiteral("pbLavoro"));
    pbLavoro->setTextVisible(false);
    pbLavoro->hide();
    btnAnnullaLavoro = new QPushButton(QStringLiteral("Annulla"), container);
    btnAnnullaLavoro->setObjectName(QStringLiteral("btnAnnullaLavoro"));
    btnAnnullaLavoro->setAutoDefault(false);
    btnAnnullaLavoro->setFixedHeight(21);
    btnAnnullaLavoro->hide();
    // The bar asks for no room: shown, it takes what the button leaves of the panel.
    pbLavoro->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btnAnnullaLavoro->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    workLayout->addWidget(pbLavoro, 1);
    workLayout->addWidget(btnAnnullaLavoro);
    StatusBar->addWidget(container, 1);
    keyStatePanel = new KeyStatePanel(StatusBar);
    keyStatePanel->setObjectName(QStringLiteral("StatusPanel7"));
    keyStatePanel->setFixedWidth(129);
    StatusBar->addWidget(keyStatePanel);
    setStatusBar(StatusBar);
}

QWidget *TFRM_Main::sceltaFTPWindow() const { return FRM_SceltaFTP; }

// Panel 7 has several texts, joined by spaces. Panel 6 is a plain QFrame, which the QLabel search
// does not match, so it gives an empty string, as does an unknown number.
QString TFRM_Main::statusPanelText(int panel) const
{
    if (panel == 7) return keyStatePanel->texts().join(QLatin1Char(' '));
    auto *l = StatusBar->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(panel));
    return l ? l->text() : QString();
}

void TFRM_Main::setStatusPanelText(int panel, const QString &text)
{
    if (auto *l = StatusBar->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(panel)))
        l->setText(gl::escapedForDisplay(text));
}

void TFRM_Main::showSaved(const QString &path)
{
    auto *panel = StatusBar->findChild<QLabel *>(QStringLiteral("StatusPanel1"));
    if (!panel) return;
    const QString shown = traduciTesto(QStringLiteral("Salvato: %1")).arg(QFileInfo(path).fileName());
    // A file name is the user's own text: shown as it stands, cut to the panel.
    gl::ui::setOutsideText(panel, shown, panel->contentsRect().width() - panel->indent());
    panel->setToolTip(
        gl::plainToolTip(gl::escapedForDisplay(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))));
}

void TFRM_Main::onClick(QAbstractButton *button, void (TFRM_Main::*handler)())
{
    connect(button, &QAbstractButton::clicked, this, [this, handler] { gl::guarded([&] { (this->*handler)(); }); });
}

void TFRM_Main::setPageTabVisible(QWidget *page, bool visible) { hiddenPages_->setPageVisible(page, visible); }

bool TFRM_Main::isPageTabVisible(QWidget *page) const { return hiddenPages_->isPageVisible(page); }

QStringList TFRM_Main::visibleTabCaptions() const
{
    QStringList out;
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->isTabVisible(i)) out << PageControl1->tabText(i);
    return out;
}

void TFRM_Main::FormCreate()
{
    // A step that fails is reported; the steps after it are skipped and the
    // window still opens. (AproDatabase reports its own open error and returns.)
    gl::guarded([&] {
        IDApertureA = IDApertureB = IDBlackOUT = IDEventiA = IDEventiMonitor = IDEventiB = 0;
        LinguaAttuale = QStringLiteral("IT");
        LinguaTarget = QStringLiteral("IT");
        gl::refdb::useQtTranslations(LinguaTarget); // Qt's own dialogs speak the language shown
        PageControl1->setCurrentWidget(pageDati);
        AproDatabase();
        caricoProfiliAllarme();
        VisualizzaDatiUtente();
        createSceltaFTP(); // creates FRM_SceltaFTP and translates it
        TraducoOggetti(this, LinguaTarget, LinguaAttuale);
    });
}

void TFRM_Main::FormShow()
{
    gl::guarded([&] {
        pageGrafici->setTitleLines({});
        for (QWidget *p : std::initializer_list<QWidget *>{pageDatabase, pageTest, pageFTP, pageAccessiLog})
            setPageTabVisible(p, false);
        LinguaAttuale = LinguaTarget;
        LinguaTarget = pageDati->cbLingua->currentData().toString();
        gl::refdb::useQtTranslations(LinguaTarget);
        TraducoOggetti(this, LinguaTarget, LinguaAttuale);
    });
}

void TFRM_Main::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
        reportAccessSettingsProblem();
    }
}
