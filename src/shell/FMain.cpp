#include "FMain.h"

#include "Cabinet.h"
#include "ChartPage.h"
#include "ChartTable.h"
#include "ErrorTexts.h"
#include "HeaderBox.h"
#include "HiddenPages.h"
#include "KeyStatePanel.h"
#include "MinMaxPage.h"
#include "OutsideText.h"
#include "QtTranslations.h"
#include "Prompts.h"
#include "RibbonIcons.h"
#include "ShownText.h"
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
    addPage(pageDati, "pageDati", QStringLiteral("Dati"), plain);
    addPage(pageGrafici, "pageGrafici", QStringLiteral("Grafici"),
            [this] { return new gl::chart::ChartPage(*cabinet, *cdsGrafico, PageControl1); });
    addPage(pageMinimoMassimo, "pageMinimoMassimo", QStringLiteral("Minimo / Massimo"),
            [this] { return new gl::views::MinMaxPage(*cabinet, PageControl1); });
    addPage(pageEpisodi, "pageEpisodi", QStringLiteral("Episodi"), plain);
    addPage(pageFlotta, "pageFlotta", QStringLiteral("Flotta"), plain);
    addPage(pageTest, "pageTest", QStringLiteral("Test"), plain);
    addPage(pageDatabase, "pageDatabase", QStringLiteral("Gestione Database"), plain);
    addPage(pageFTP, "pageFTP", QStringLiteral("Gestione FTP"), plain);
    addPage(pageAccessiLog, "pageAccessiLog", QStringLiteral("Accessi Log"), plain);
    hiddenPages_ = new gl::shell::HiddenPages(PageControl1);
    // The client area is 1165 x 586 whatever a page would like: a page's own
    // minimum must not stretch the window (a page that needs more is laid out
    // to fit, not the window around it).
    PageControl1->setMinimumSize(kPagesMinimumWidth, 200);
    v->addWidget(PageControl1, 1);
    setCentralWidget(central);

    // "Dati": header panel at the top, readings grid in the middle, progress bar at the foot.
    auto *dv = new QVBoxLayout(pageDati);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->setSpacing(0);
    buildHeaderPanel();
    dv->addWidget(Panel1);
    ProgressBar = new QProgressBar(pageDati);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->setFixedHeight(17);
    ProgressBar->setValue(0);
    buildGrids();
    dv->addWidget(ProgressBar);
    followReadingInMemErrori();

    buildPageGrafici();
    buildPageEpisodi();
    buildPageFlotta();
    buildPageTest();
    buildPageDatabase();
    buildPageFTP();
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

    QFrame *bar = tintedFrame(this, "bmMain", QColor(0xfb, 0xfd, 0xff), Qt::Popup);
    bar->setFrameShape(QFrame::StyledPanel);
    bmMain = bar;
    auto *bh = new QHBoxLayout(bmMain);
    bh->setContentsMargins(6, 4, 6, 4);
    bh->setSpacing(4);
    using gl::shell::RibbonIcon;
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
    if (o == Panel1 && e->type() == QEvent::LayoutRequest) {
        const int frame = PageControl1->width() - pageDati->width();
        PageControl1->setMinimumWidth(std::max(kPagesMinimumWidth, Panel1->minimumSizeHint().width() + frame));
    }
    return QMainWindow::eventFilter(o, e);
}

void TFRM_Main::buildHeaderPanel()
{
    Panel1 = new QWidget(pageDati);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(85);
    auto *h = new QHBoxLayout(Panel1);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);

    const auto value = [](QWidget *parent, QLabel *&l, const char *name) {
        l = new QLabel(QStringLiteral("..."), parent);
        l->setObjectName(QString::fromLatin1(name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText); // the product code is the device's text, never markup
        // No fixed minimum: the label's own, its whole text, is what the box keeps for it.
    };
    const auto arrow = [this](QWidget *parent, QPushButton *&b, const char *name, bool forward, const char *kind) {
        b = new QPushButton(forward ? QStringLiteral("->") : QStringLiteral("<-"), parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(30, 20);
        b->setFocusPolicy(Qt::TabFocus);
        const QString k = QString::fromLatin1(kind), dir = forward ? QStringLiteral("A") : QStringLiteral("I");
        connect(b, &QPushButton::clicked, this, [this, k, dir] { gl::guarded([&] { CercoRecord(k, dir); }); });
    };
    int captionNo = 0;
    const auto row = [&](QGridLayout *g, int r, const QString &caption, QPushButton *&back, const char *backName,
                         QLabel *&label, const char *labelName, QPushButton *&fwd, const char *fwdName,
                         const char *kind) {
        QWidget *box = g->parentWidget();
        if (!caption.isEmpty()) {
            auto *cap = new QLabel(caption, box);
            cap->setObjectName(QStringLiteral("lbRiga%1").arg(++captionNo));
            g->addWidget(cap, r, 0);
        }
        arrow(box, back, backName, false, kind);
        value(box, label, labelName);
        arrow(box, fwd, fwdName, true, kind);
        g->addWidget(back, r, 1);
        g->addWidget(label, r, 2);
        g->addWidget(fwd, r, 3);
    };
    const auto box = [this, h](QGroupBox *&gb, const char *name, const QString &caption, int width) {
        gb = width > 0 ? new gl::shell::HeaderBox(caption, width, Panel1) : new QGroupBox(caption, Panel1);
        gb->setObjectName(QString::fromLatin1(name));
        auto *g = new QGridLayout(gb);
        g->setContentsMargins(6, 2, 6, 4);
        g->setHorizontalSpacing(4);
        g->setVerticalSpacing(2);
        h->addWidget(gb, width > 0 ? 0 : 1);
        return g;
    };

    QGridLayout *g1 = box(gbAperturaPorte, "gbAperturaPorte", QStringLiteral("APERTURE PORTE"), 192);
    row(g1, 0, QStringLiteral("VANO A"), btnAperturaVanoA_I, "btnAperturaVanoA_I", lbMinutiAperturaVanoA,
        "lbMinutiAperturaVanoA", btnAperturaVanoA_A, "btnAperturaVanoA_A", "door");
    row(g1, 1, QStringLiteral("VANO B"), btn_AperturaVanoB_I, "btn_AperturaVanoB_I", lbMinutiAperturaVanoB,
        "lbMinutiAperturaVanoB", btnAperturaVanoB_A, "btnAperturaVanoB_A", "door_B");
    g1->setColumnStretch(2, 1);

    QGridLayout *g2 = box(gbBlackout, "gbBlackout", QStringLiteral("BLACKOUT"), 218);
    row(g2, 0, QString(), btnBlackOUT_I, "btnBlackOUT_I", lbTotaleBlackOUT, "lbTotaleBlackOUT", btnBlackOUT_A,
        "btnBlackOUT_A", "assenza_rete");
    g2->setColumnStretch(2, 1);

    QGridLayout *g3 = box(gbGuastiEventi, "gbGuastiEventi", QStringLiteral("GUASTI / EVENTI"), 544);
    g3->setVerticalSpacing(1);
    row(g3, 0, QStringLiteral("VANO A"), btnEventiA_I, "btnEventiA_I", lbTotaleEventiA, "lbTotaleEventiA", btnEventiA_A,
        "btnEventiA_A", "eventi_A");
    row(g3, 1, QStringLiteral("VANO B"), btnEventiB_I, "btnEventiB_I", lbTotaleEventiB, "lbTotaleEventiB", btnEventiB_A,
        "btnEventiB_A", "eventi_B");
    row(g3, 2, QStringLiteral("MONITOR"), btnEventiMONITOR_I, "btnEventiMONITOR_I", lbTotaleEventiMONITOR,
        "lbTotaleEventiMONITOR", btnEventiMONITOR_A, "btnEventiMONITOR_A", "eventi_monitor");
    g3->setColumnStretch(2, 1);
    memErrori = new QPlainTextEdit(gbGuastiEventi);
    memErrori->setObjectName(QStringLiteral("memErrori"));
    memErrori->setReadOnly(true);
    memErrori->setFixedWidth(290);
    memErrori->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memErrori->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    g3->addWidget(memErrori, 0, 4, 3, 1);
    g3->setContentsMargins(6, 2, 0, 2); // the memo sits at the box's right edge

    QGridLayout *g4 = box(gbDaTogliere, "gbDaTogliere", QString(), 0);
    cbLingua = new QComboBox(gbDaTogliere);
    cbLingua->setObjectName(QStringLiteral("cbLingua"));
    cbLingua->addItem(QStringLiteral("Italiano"), QStringLiteral("IT"));
    cbLingua->addItem(QStringLiteral("Español"), QStringLiteral("ES"));
    cbLingua->addItem(QStringLiteral("Deutsche"), QStringLiteral("DE"));
    cbLingua->addItem(QStringLiteral("Français"), QStringLiteral("FR"));
    cbLingua->addItem(QStringLiteral("English"), QStringLiteral("EN"));
    connect(cbLingua, QOverload<int>::of(&QComboBox::activated), this,
            [this] { gl::guarded([&] { cbLinguaClick(); }); });
    g4->addWidget(cbLingua, 0, 0, 1, 2);
    auto *pc = new QLabel(QStringLiteral("Product Code"), gbDaTogliere);
    pc->setObjectName(QStringLiteral("lbProductCode"));
    g4->addWidget(pc, 1, 0);
    value(gbDaTogliere, lbProductCodeLetto, "lbProductCodeLetto");
    lbProductCodeLetto->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lbProductCodeLetto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g4->addWidget(lbProductCodeLetto, 1, 1);
    g4->setColumnStretch(1, 1);
    g4->setRowStretch(2, 1);
    // Texts that the default width cannot hold widen the window rather than
    // being clipped (the pages' own minimum keeps other pages from doing so).
    Panel1->installEventFilter(this);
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
    StatusBar->addWidget(container, 1);
    keyStatePanel = new KeyStatePanel(StatusBar);
    keyStatePanel->setObjectName(QStringLiteral("StatusPanel7"));
    keyStatePanel->setFixedWidth(129);
    StatusBar->addWidget(keyStatePanel);
    setStatusBar(StatusBar);
}

QWidget *TFRM_Main::sceltaFTPWindow() const { return FRM_SceltaFTP; }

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
        VisualizzaDatiUtente();
        createSceltaFTP(); // creates FRM_SceltaFTP and translates it
        TraducoOggetti(this, LinguaTarget, LinguaAttuale);
    });
}

void TFRM_Main::FormShow()
{
    gl::guarded([&] {
        pageGrafici->setTitleLines({});
        for (QWidget *p : {pageDatabase, pageTest, pageFTP, pageAccessiLog}) setPageTabVisible(p, false);
        LinguaAttuale = LinguaTarget;
        LinguaTarget = cbLingua->currentData().toString();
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
