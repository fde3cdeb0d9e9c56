#include "FMain.h"

#include "ChartTable.h"
#include "LogTable.h"
#include "Prompts.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

TFRM_Main *FRM_Main = nullptr;

TFRM_Main::TFRM_Main(QWidget *parent) : QMainWindow(parent)
{
    FRM_Main = this;
    setObjectName(QStringLiteral("FRM_Main"));
    setWindowTitle(QStringLiteral("Glacelog 6.1"));
    cdsLog = gl::devicelog::makeLogTable();
    cdsMinMax = gl::devicelog::makeMinMaxTable();
    cdsGrafico = gl::chart::makeChartTable();
    buildLayout();
    FormCreate();
}

TFRM_Main::~TFRM_Main()
{
    // The widgets go first: while they are torn down they still read the tables.
    delete takeCentralWidget();
    if (FRM_Main == this) FRM_Main = nullptr;
}

void TFRM_Main::buildLayout()
{
    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    buildRibbon();
    v->addWidget(Ribbon);

    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    const auto addPage = [this](QWidget *&page, const char *name, const QString &caption) {
        page = new QWidget(PageControl1);
        page->setObjectName(QString::fromLatin1(name));
        PageControl1->addTab(page, caption);
    };
    addPage(pageDati, "pageDati", QStringLiteral("Dati"));
    addPage(pageGrafici, "pageGrafici", QStringLiteral("Grafici"));
    addPage(pageMinimoMassimo, "pageMinimoMassimo", QStringLiteral("Minimo / Massimo"));
    addPage(pageTest, "pageTest", QStringLiteral("Test"));
    addPage(pageDatabase, "pageDatabase", QStringLiteral("Gestione Database"));
    addPage(pageFTP, "pageFTP", QStringLiteral("Gestione FTP"));
    addPage(pageAccessiLog, "pageAccessiLog", QStringLiteral("Accessi Log"));
    v->addWidget(PageControl1, 1);
    setCentralWidget(central);

    // "Dati": header panel, readings grid, progress bar.
    auto *dv = new QVBoxLayout(pageDati);
    dv->setContentsMargins(0, 0, 0, 0);
    buildHeaderPanel();
    dv->addWidget(Panel1);
    ProgressBar = new QProgressBar(pageDati);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    buildGrids();
    dv->addWidget(ProgressBar);

    buildPageGrafici();
    buildPageTest();
    buildPageDatabase();
    buildPageFTP();
    buildPageAccessiLog();
    buildStatusBar();
    resize(1165, 586 + 27 + 23);
}

void TFRM_Main::buildRibbon()
{
    Ribbon = new QWidget(this);
    Ribbon->setObjectName(QStringLiteral("Ribbon"));
    auto *v = new QVBoxLayout(Ribbon);
    v->setContentsMargins(2, 0, 2, 0);
    v->setSpacing(0);
    ribMain = new QToolButton(Ribbon);
    ribMain->setObjectName(QStringLiteral("ribMain"));
    ribMain->setText(QStringLiteral("Main"));
    ribMain->setCheckable(true);
    ribMain->setAutoRaise(true);
    ribMain->setFixedHeight(27);
    v->addWidget(ribMain, 0, Qt::AlignLeft);
    bmMain = new QWidget(Ribbon);
    bmMain->setObjectName(QStringLiteral("bmMain"));
    auto *h = new QHBoxLayout(bmMain);
    h->setContentsMargins(4, 2, 4, 2);
    const auto cmd = [this, h](QToolButton *&b, const char *name, const QString &caption, void (TFRM_Main::*handler)()) {
        b = new QToolButton(bmMain);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolTip(caption);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, handler] { gl::guarded([&] { (this->*handler)(); }); });
        h->addWidget(b);
    };
    cmd(dxCaricaLetture, "dxCaricaLetture", QStringLiteral("Carica Letture"), &TFRM_Main::dxCaricaLettureClick);
    cmd(dxBarAmministratore, "dxBarAmministratore", QStringLiteral("Amministratore"), &TFRM_Main::dxBarAmministratoreClick);
    cmd(dxBarExportExcel, "dxBarExportExcel", QStringLiteral("Export Excel"), &TFRM_Main::dxBarExportExcelClick);
    cmd(dxBarImportFTP, "dxBarImportFTP", QStringLiteral("Import FTP"), &TFRM_Main::dxBarImportFTPClick);
    h->addStretch(1);
    bmMain->setVisible(false); // minimised to the tab row
    v->addWidget(bmMain);
    connect(ribMain, &QToolButton::toggled, bmMain, &QWidget::setVisible);
}

void TFRM_Main::buildHeaderPanel()
{
    Panel1 = new QWidget(pageDati);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(85);
    auto *h = new QHBoxLayout(Panel1);
    h->setContentsMargins(2, 2, 2, 2);

    const auto value = [](QWidget *parent, QLabel *&l, const char *name) {
        l = new QLabel(QStringLiteral("..."), parent);
        l->setObjectName(QString::fromLatin1(name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(60);
    };
    const auto arrow = [this](QWidget *parent, QPushButton *&b, const char *name, bool forward, const char *kind) {
        b = new QPushButton(forward ? QStringLiteral("->") : QStringLiteral("<-"), parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedWidth(32);
        const QString k = QString::fromLatin1(kind), dir = forward ? QStringLiteral("A") : QStringLiteral("I");
        connect(b, &QPushButton::clicked, this, [this, k, dir] { gl::guarded([&] { CercoRecord(k, dir); }); });
    };
    const auto row = [&](QGridLayout *g, int r, const QString &caption, QPushButton *&back, const char *backName,
                         QLabel *&label, const char *labelName, QPushButton *&fwd, const char *fwdName, const char *kind) {
        QWidget *box = g->parentWidget();
        if (!caption.isEmpty()) {
            auto *cap = new QLabel(caption, box);
            g->addWidget(cap, r, 0);
        }
        arrow(box, back, backName, false, kind);
        value(box, label, labelName);
        arrow(box, fwd, fwdName, true, kind);
        g->addWidget(back, r, 1);
        g->addWidget(label, r, 2);
        g->addWidget(fwd, r, 3);
    };

    gbAperturaPorte = new QGroupBox(QStringLiteral("APERTURE PORTE"), Panel1);
    gbAperturaPorte->setObjectName(QStringLiteral("gbAperturaPorte"));
    gbAperturaPorte->setFixedWidth(192);
    auto *g1 = new QGridLayout(gbAperturaPorte);
    g1->setContentsMargins(4, 2, 4, 2);
    row(g1, 0, QStringLiteral("VANO A"), btnAperturaVanoA_I, "btnAperturaVanoA_I", lbMinutiAperturaVanoA,
        "lbMinutiAperturaVanoA", btnAperturaVanoA_A, "btnAperturaVanoA_A", "door");
    row(g1, 1, QStringLiteral("VANO B"), btn_AperturaVanoB_I, "btn_AperturaVanoB_I", lbMinutiAperturaVanoB,
        "lbMinutiAperturaVanoB", btnAperturaVanoB_A, "btnAperturaVanoB_A", "door_B");
    h->addWidget(gbAperturaPorte);

    gbBlackout = new QGroupBox(QStringLiteral("BLACKOUT"), Panel1);
    gbBlackout->setObjectName(QStringLiteral("gbBlackout"));
    gbBlackout->setFixedWidth(218);
    auto *g2 = new QGridLayout(gbBlackout);
    g2->setContentsMargins(4, 2, 4, 2);
    row(g2, 0, QString(), btnBlackOUT_I, "btnBlackOUT_I", lbTotaleBlackOUT, "lbTotaleBlackOUT", btnBlackOUT_A,
        "btnBlackOUT_A", "assenza_rete");
    h->addWidget(gbBlackout);

    gbGuastiEventi = new QGroupBox(QStringLiteral("GUASTI / EVENTI"), Panel1);
    gbGuastiEventi->setObjectName(QStringLiteral("gbGuastiEventi"));
    gbGuastiEventi->setFixedWidth(544);
    auto *g3 = new QGridLayout(gbGuastiEventi);
    g3->setContentsMargins(4, 2, 4, 2);
    g3->setVerticalSpacing(0);
    row(g3, 0, QStringLiteral("VANO A"), btnEventiA_I, "btnEventiA_I", lbTotaleEventiA, "lbTotaleEventiA", btnEventiA_A,
        "btnEventiA_A", "eventi_A");
    row(g3, 1, QStringLiteral("VANO B"), btnEventiB_I, "btnEventiB_I", lbTotaleEventiB, "lbTotaleEventiB", btnEventiB_A,
        "btnEventiB_A", "eventi_B");
    row(g3, 2, QStringLiteral("MONITOR"), btnEventiMONITOR_I, "btnEventiMONITOR_I", lbTotaleEventiMONITOR,
        "lbTotaleEventiMONITOR", btnEventiMONITOR_A, "btnEventiMONITOR_A", "eventi_monitor");
    memErrori = new QPlainTextEdit(gbGuastiEventi);
    memErrori->setObjectName(QStringLiteral("memErrori"));
    memErrori->setReadOnly(true);
    memErrori->setFixedWidth(290);
    memErrori->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memErrori->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    g3->addWidget(memErrori, 0, 4, 3, 1);
    h->addWidget(gbGuastiEventi);

    gbDaTogliere = new QGroupBox(Panel1);
    gbDaTogliere->setObjectName(QStringLiteral("gbDaTogliere"));
    auto *g4 = new QGridLayout(gbDaTogliere);
    g4->setContentsMargins(4, 2, 4, 2);
    cbLingua = new QComboBox(gbDaTogliere);
    cbLingua->setObjectName(QStringLiteral("cbLingua"));
    cbLingua->addItem(QStringLiteral("Italiano"), QStringLiteral("IT"));
    cbLingua->addItem(QStringLiteral("Español"), QStringLiteral("ES"));
    cbLingua->addItem(QStringLiteral("Deutsche"), QStringLiteral("DE"));
    cbLingua->addItem(QStringLiteral("Français"), QStringLiteral("FR"));
    cbLingua->addItem(QStringLiteral("English"), QStringLiteral("EN"));
    connect(cbLingua, QOverload<int>::of(&QComboBox::activated), this, [this] { gl::guarded([&] { cbLinguaClick(); }); });
    g4->addWidget(cbLingua, 0, 0, 1, 2);
    auto *pc = new QLabel(QStringLiteral("Product Code"), gbDaTogliere);
    pc->setObjectName(QStringLiteral("lbProductCode"));
    g4->addWidget(pc, 1, 0);
    value(gbDaTogliere, lbProductCodeLetto, "lbProductCodeLetto");
    lbProductCodeLetto->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    g4->addWidget(lbProductCodeLetto, 1, 1);
    h->addWidget(gbDaTogliere, 1);
}

void TFRM_Main::buildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setFixedHeight(23);
    const int widths[] = {150, 150, 150, 150, 150, 100};
    for (int i = 0; i < 6; ++i) {
        auto *l = new QLabel(StatusBar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setFixedWidth(widths[i]);
        l->setFrameShape(QFrame::StyledPanel);
        StatusBar->addWidget(l);
    }
    auto *container = new QWidget(StatusBar);
    container->setObjectName(QStringLiteral("StatusPanel6"));
    container->setFixedWidth(220);
    StatusBar->addWidget(container);
    auto *keys = new QLabel(StatusBar);
    keys->setObjectName(QStringLiteral("StatusPanel7"));
    keys->setFixedWidth(129);
    keys->setText(QStringLiteral("CAPS NUM SCRL INS"));
    StatusBar->addWidget(keys);
    setStatusBar(StatusBar);
}

QString TFRM_Main::statusPanelText(int panel) const
{
    auto *l = StatusBar->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(panel));
    return l ? l->text() : QString();
}

void TFRM_Main::setStatusPanelText(int panel, const QString &text)
{
    if (auto *l = StatusBar->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(panel))) l->setText(text);
}

void TFRM_Main::setPageTabVisible(QWidget *page, bool visible)
{
    const int i = PageControl1->indexOf(page);
    if (i >= 0) PageControl1->setTabVisible(i, visible);
}

bool TFRM_Main::isPageTabVisible(QWidget *page) const
{
    const int i = PageControl1->indexOf(page);
    return i >= 0 && PageControl1->isTabVisible(i);
}

QStringList TFRM_Main::visibleTabCaptions() const
{
    QStringList out;
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->isTabVisible(i)) out << PageControl1->tabText(i);
    return out;
}

void TFRM_Main::FormCreate()
{
    // Each step reports its own failure; the remaining steps of the handler are
    // skipped, and the window still opens.
    gl::guarded([&] {
        IDApertureA = IDApertureB = IDBlackOUT = IDEventiA = IDEventiMonitor = IDEventiB = 0;
        LinguaAttuale = QStringLiteral("IT");
        LinguaTarget = QStringLiteral("IT");
        PageControl1->setCurrentWidget(pageDati);
        AproDatabase();
        VisualizzaDatiUtente();
        createSceltaFTP();
        TraducoOggetti(this, LinguaTarget, LinguaAttuale);
    });
}

void TFRM_Main::FormShow()
{
    gl::guarded([&] {
        setChartTitleLines({});
        for (QWidget *p : {pageDatabase, pageTest, pageFTP, pageAccessiLog}) setPageTabVisible(p, false);
        LinguaAttuale = LinguaTarget;
        LinguaTarget = cbLingua->currentData().toString();
        TraducoOggetti(this, LinguaTarget, LinguaAttuale);
    });
}

void TFRM_Main::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}
