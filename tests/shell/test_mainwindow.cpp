// The main window after start-up: pages, header, ribbon, status bar, the
// language fields, and start-up with a reference database that is missing
// or unusable. Also the splash window.
#include "FMainTestSurface.h"
#include "FSplash.h"
#include "KeyStatePanel.h"
#include "QtPrompts.h"
#include "Sqlite.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <sys/stat.h>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

using namespace gl;

namespace {

// The state in which Glacelog.db is left in the work folder before the window is built.
// startUpState goes through all four; the other window tests use Good.
enum class RefDb { Good, Missing, NoTables, NotADatabase };

void writeReferenceDb(const QString &dir, RefDb kind)
{
    const QString path = dir + QStringLiteral("/Glacelog.db");
    if (kind == RefDb::Good) {
        sql::Connection c;
        c.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + path);
        QFile schema(test::sourceDir() + QStringLiteral("/schema/Glacelog.sql"));
        QVERIFY(schema.open(QIODevice::ReadOnly));
        c.exec(QString::fromUtf8(schema.readAll()));
    } else if (kind == RefDb::NoTables) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly)); // an empty file is an empty database
        // Private, as the program makes its own: one others may read is reported.
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    } else if (kind == RefDb::NotADatabase) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
}

// Gathers the captions in the order given, so that one QCOMPARE covers several labels and names
// the index that differs.
QStringList texts(const QList<QLabel *> &labels)
{
    QStringList out;
    for (auto *l : labels) out << l->text();
    return out;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The prompts go in before start() is called, so that reports raised while the window is
        // being built are recorded too.
        scope = std::make_unique<test::PromptsScope>();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void cleanup()
    {
        // The order matters. The window goes first, while its prompts and its folder still exist.
        // The current directory then leaves the temporary folder, because some systems refuse to
        // remove a directory that a process is standing in.
        w.reset();
        scope.reset();
        QDir::setCurrent(QDir::tempPath());
        dir.reset();
    }

    void startUpState_data();
    void startUpState();
    void layoutSizesAndNames();
    void ribbonOpensItsToolbar();
    void tabsHideAndShowInPlace();
    void keyboardPanelFollowsInsertAndLocks();
    void splashWindow();
    void messageBoxesArePlainText_data();
    void messageBoxesArePlainText();
    void referenceFileOthersCanRead();

private:
    // The constructor is given no path, so the database file and the current directory must both
    // be in place before it runs.
    void start(RefDb kind)
    {
        writeReferenceDb(dir->path(), kind);
        QDir::setCurrent(dir->path());
        w = std::make_unique<TFRM_Main>();
        w->show();
        // Handles the events that show() has queued, so that tests read the window after its first
        // layout.
        QCoreApplication::processEvents();
    }
    // Members are destroyed in reverse order: window, prompts, folder. That is the same order as
    // in cleanup(), so keep the declarations this way round.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<test::PromptsScope> scope;
    std::unique_ptr<TFRM_Main> w;
};

// One start-up per state of the file. The three unusable states share one expectation, since the
// window must come up the same way in each.
void TestMainWindow::startUpState_data()
{
    QTest::addColumn<RefDb>("refdb");
    QTest::addColumn<bool>("failures"); // some step reports an error
    QTest::newRow("reference database in order") << RefDb::Good << false;
    QTest::newRow("reference database missing") << RefDb::Missing << true;
    QTest::newRow("reference database without its tables") << RefDb::NoTables << true;
    QTest::newRow("reference file not a database") << RefDb::NotADatabase << true;
}

void TestMainWindow::startUpState()
{
    QFETCH(RefDb, refdb);
    QFETCH(bool, failures);
    start(refdb);
    const ScriptedPrompts &p = scope->prompts;
    QCOMPARE(p.errors().isEmpty() && p.messages().isEmpty(), !failures);
    QVERIFY(p.questions().isEmpty());
    // A failing step ends its handler: one report from the creation steps and
    // one from the show steps, however many steps were left.
    QCOMPARE(p.errors().size(), failures ? 2 : 0);

    // The window is there, whatever the reference database did.
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Glacelog 6.1"));
    QCOMPARE(surface(*w).visibleTabCaptions(),
             (QStringList{"Dati", "Grafici", "Minimo / Massimo", "Episodi", "Flotta"}));
    QCOMPARE(surface(*w).PageControl1()->currentWidget(), surface(*w).pageDati());
    QCOMPARE(texts({surface(*w).pageDati()->lbMinutiAperturaVanoA, surface(*w).pageDati()->lbMinutiAperturaVanoB,
                    surface(*w).pageDati()->lbTotaleBlackOUT, surface(*w).pageDati()->lbTotaleEventiA,
                    surface(*w).pageDati()->lbTotaleEventiB, surface(*w).pageDati()->lbTotaleEventiMONITOR,
                    surface(*w).pageDati()->lbProductCodeLetto}),
             QStringList(7, QStringLiteral("...")));
    for (int panel = 0; panel <= 5; ++panel) QCOMPARE(surface(*w).statusPanelText(panel), QString());
    QCOMPARE(surface(*w).pageGrafici()->titleText(), QString());
    QCOMPARE(surface(*w).pageDati()->cbLingua->currentData().toString(), QStringLiteral("IT"));
    QCOMPARE(surface(*w).LinguaAttuale(), QStringLiteral("IT"));
    QCOMPARE(surface(*w).LinguaTarget(), QStringLiteral("IT"));
    for (int id : {surface(*w).IDApertureA(), surface(*w).IDApertureB(), surface(*w).IDBlackOUT(),
                   surface(*w).IDEventiA(), surface(*w).IDEventiMonitor(), surface(*w).IDEventiB()})
        QCOMPARE(id, 0);
    for (MemTable *t : {surface(*w).cdsLog(), surface(*w).cdsMinMax(), surface(*w).cdsGrafico().get()})
        QCOMPARE(t->recordCount(), 0);
    QVERIFY(!surface(*w).isRibbonToolbarOpen());
}

void TestMainWindow::layoutSizesAndNames()
{
    start(RefDb::Good);
    QCOMPARE(w->size(), QSize(1165, 586));
    QCOMPARE(surface(*w).Ribbon()->height(), 27);
    QCOMPARE(surface(*w).StatusBar()->height(), 23);
    QCOMPARE(surface(*w).pageDati()->Panel1->height(), 85);
    QCOMPARE(surface(*w).pageDati()->gbAperturaPorte->width(), 192);
    QCOMPARE(surface(*w).pageDati()->gbBlackout->width(), 218);
    QCOMPARE(surface(*w).pageDati()->gbGuastiEventi->width(), 544);
    QVERIFY(surface(*w).pageDati()->gbDaTogliere->width() > 100); // the rest of the width
    QCOMPARE(surface(*w).pageDati()->gbDaTogliere->title(), QString());
    QCOMPARE(surface(*w).pageDati()->gbDaTogliere->geometry().right(), surface(*w).pageDati()->Panel1->width() - 1);

    // The memo of decoded events sits at the right edge of its box.
    QCOMPARE(surface(*w).pageDati()->memErrori->width(), 290);
    QVERIFY2(surface(*w).pageDati()->gbGuastiEventi->width() - surface(*w).pageDati()->memErrori->geometry().right() <=
                 6,
             qPrintable(QString::number(surface(*w).pageDati()->memErrori->geometry().right())));

    // Boxes left to right, with their captions.
    QStringList captions;
    int x = -1;
    for (QGroupBox *gb : {surface(*w).pageDati()->gbAperturaPorte, surface(*w).pageDati()->gbBlackout,
                          surface(*w).pageDati()->gbGuastiEventi, surface(*w).pageDati()->gbDaTogliere}) {
        QVERIFY(gb->x() > x);
        x = gb->x();
        captions << gb->title();
    }
    QCOMPARE(captions, (QStringList{"APERTURE PORTE", "BLACKOUT", "GUASTI / EVENTI", ""}));

    // Twelve arrow buttons; "<-" to the left of its "->".
    const QList<QPair<QPushButton *, QPushButton *>> arrows = {
        {surface(*w).pageDati()->btnAperturaVanoA_I, surface(*w).pageDati()->btnAperturaVanoA_A},
        {surface(*w).pageDati()->btn_AperturaVanoB_I, surface(*w).pageDati()->btnAperturaVanoB_A},
        {surface(*w).pageDati()->btnBlackOUT_I, surface(*w).pageDati()->btnBlackOUT_A},
        {surface(*w).pageDati()->btnEventiA_I, surface(*w).pageDati()->btnEventiA_A},
        {surface(*w).pageDati()->btnEventiB_I, surface(*w).pageDati()->btnEventiB_A},
        {surface(*w).pageDati()->btnEventiMONITOR_I, surface(*w).pageDati()->btnEventiMONITOR_A}};
    for (const auto &[back, fwd] : arrows) {
        QCOMPARE(back->text(), QStringLiteral("<-"));
        QCOMPARE(fwd->text(), QStringLiteral("->"));
        QVERIFY(back->x() < fwd->x());
        QVERIFY(!back->objectName().isEmpty() && !fwd->objectName().isEmpty());
    }
    for (QLabel *l : {surface(*w).pageDati()->lbMinutiAperturaVanoA, surface(*w).pageDati()->lbTotaleBlackOUT,
                      surface(*w).pageDati()->lbTotaleEventiMONITOR, surface(*w).pageDati()->lbProductCodeLetto})
        QVERIFY(l->font().bold());

    QStringList items, codes;
    for (int i = 0; i < surface(*w).pageDati()->cbLingua->count(); ++i) {
        items << surface(*w).pageDati()->cbLingua->itemText(i);
        codes << surface(*w).pageDati()->cbLingua->itemData(i).toString();
    }
    QCOMPARE(items, (QStringList{"Italiano", "Español", "Deutsche", "Français", "English"}));
    QCOMPARE(codes, (QStringList{"IT", "ES", "DE", "FR", "EN"}));
    QVERIFY(surface(*w).pageDati()->gbDaTogliere->findChild<QLabel *>(QStringLiteral("lbProductCode")));

    // The progress bar at the foot of "Dati", under the grid.
    QCOMPARE(surface(*w).pageDati()->ProgressBar->parentWidget(), surface(*w).pageDati());
    QVERIFY(surface(*w).pageDati()->ProgressBar->geometry().bottom() >= surface(*w).pageDati()->height() - 2);

    // Status bar: eight panels, the widths as laid out (the container gives way).
    const int widths[] = {150, 150, 150, 150, 150, 100};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(surface(*w).StatusBar()->findChild<QWidget *>(QStringLiteral("StatusPanel%1").arg(i))->width(),
                 widths[i]);
    auto *container = surface(*w).StatusBar()->findChild<QWidget *>(QStringLiteral("StatusPanel6"));
    QVERIFY(container && container->width() <= 220);
    QCOMPARE(surface(*w).keyStatePanel()->width(), 129);
    QVERIFY(surface(*w).keyStatePanel()->geometry().right() < w->width());

    // The date editors of "Grafici" exist from here on.
    QVERIFY(surface(*w).pageGrafici()->edDataDa && surface(*w).pageGrafici()->edDataA);
    QCOMPARE(surface(*w).pageGrafici()->edDataDa->objectName(), QStringLiteral("edDataDa"));
}

// Opens the toolbar, checks its buttons and place, then closes it in two ways: by hiding it from
// outside and by a second click on the tab.
void TestMainWindow::ribbonOpensItsToolbar()
{
    start(RefDb::Good);
    QCOMPARE(surface(*w).ribMain()->text(), QStringLiteral("Main"));
    QVERIFY(!surface(*w).bmMain()->isVisible());
    surface(*w).ribMain()->click();
    QVERIFY(surface(*w).isRibbonToolbarOpen());
    QStringList captions, hints;
    int x = -1;
    for (QToolButton *b :
         {surface(*w).dxCaricaLetture(), surface(*w).dxBarAmministratore(), surface(*w).dxBarExportExcel(),
          surface(*w).dxBarRapportoPDF(), surface(*w).dxBarImportFTP()}) {
        // isVisible() is true only when the parents are visible too, so this also proves that the
        // toolbar itself is on screen.
        QCOMPARE(b->parentWidget(), surface(*w).bmMain());
        QVERIFY(b->isVisible());
        QVERIFY(b->x() > x);
        x = b->x();
        captions << b->text();
        hints << b->toolTip();
    }
    QCOMPARE(captions, (QStringList{"Carica Letture", "Amministratore", "Export Excel", "Rapporto PDF", "Import FTP"}));
    // Each tool tip repeats its button's caption, so the captions serve as the expected list.
    QCOMPARE(hints, captions);
    // The toolbar drops down just below the tab row.
    QCOMPARE(surface(*w).bmMain()->mapToGlobal(QPoint(0, 0)).y(),
             surface(*w).Ribbon()->mapToGlobal(QPoint(0, surface(*w).Ribbon()->height())).y());

    // Closing it (a click elsewhere, Esc) lets the tab go back.
    surface(*w).bmMain()->hide();
    // Hiding must also uncheck the tab. If it stayed checked, the next click would count as
    // closing and the toolbar would not open.
    QVERIFY(!surface(*w).ribMain()->isChecked());
    surface(*w).ribMain()->click();
    QVERIFY(surface(*w).isRibbonToolbarOpen());
    surface(*w).ribMain()->click();
    QVERIFY(!surface(*w).isRibbonToolbarOpen());
}

void TestMainWindow::tabsHideAndShowInPlace()
{
    start(RefDb::Good);
    surface(*w).setPageTabVisible(surface(*w).pageAccessiLog(), true);
    surface(*w).setPageTabVisible(surface(*w).pageTest(), true);
    QCOMPARE(surface(*w).visibleTabCaptions(),
             (QStringList{"Dati", "Grafici", "Minimo / Massimo", "Episodi", "Flotta", "Test", "Accessi Log"}));
    surface(*w).setPageTabVisible(surface(*w).pageDatabase(), true);
    surface(*w).setPageTabVisible(surface(*w).pageFTP(), true);
    QCOMPARE(surface(*w).visibleTabCaptions(),
             (QStringList{"Dati", "Grafici", "Minimo / Massimo", "Episodi", "Flotta", "Test", "Gestione Database",
                          "Gestione FTP", "Accessi Log"}));
    surface(*w).setPageTabVisible(surface(*w).pageTest(), false);
    QVERIFY(!surface(*w).isPageTabVisible(surface(*w).pageTest()));
    QCOMPARE(surface(*w).PageControl1()->indexOf(surface(*w).pageTest()),
             surface(*w).PageControl1()->indexOf(surface(*w).pageFlotta()) + 1);
}

void TestMainWindow::keyboardPanelFollowsInsertAndLocks()
{
    start(RefDb::Good);
    KeyStatePanel *k = surface(*w).keyStatePanel();
    QCOMPARE(k->texts().last(), QStringLiteral("INS"));
    QTest::keyClick(surface(*w).pageDati()->cbLingua, Qt::Key_Insert);
    QCOMPARE(k->texts(), (QStringList{"CAPS", "NUM", "SCRL", "OVR"}));
    QVERIFY(!k->inserting());
    QTest::keyClick(surface(*w).pageDati()->cbLingua, Qt::Key_Insert);
    QVERIFY(k->inserting());
    // Without a window system that reports them, the locks follow their keys.
    const bool caps = k->capsLock();
    QTest::keyClick(surface(*w).pageDati()->cbLingua, Qt::Key_CapsLock);
    QCOMPARE(k->capsLock(), !caps);
    QCOMPARE(surface(*w).statusPanelText(7), QStringLiteral("CAPS NUM SCRL INS"));
}

// The splash is never shown: everything checked here is already set once it has been constructed.
void TestMainWindow::splashWindow()
{
    TFRM_Splash s;
    QCOMPARE(s.objectName(), QStringLiteral("FRM_Splash"));
    QVERIFY(s.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(s.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(s.size(), QSize(458, 308)); // 450 x 300 inside a 4-pixel border
    QCOMPARE(s.lbProgramma->text(), QStringLiteral("Glacelog 6.1"));
    QCOMPARE(s.lbProgramma->size(), QSize(380, 32));
    QCOMPARE(s.lbProgramma->font().pixelSize(), 27);
    QVERIFY(s.lbProgramma->font().bold());
    QCOMPARE(s.lbProgramma->font().family(), QStringLiteral("Verdana"));
    // Equal margins on both sides of a 380-pixel label in 450 pixels: x must be 35, as 2 x 35 +
    // 380 = 450.
    QCOMPARE(s.lbProgramma->x() * 2 + 380, 450);
    QCOMPARE(s.lbAvvioInCorso->text(), QStringLiteral("Avvio in corso..."));
    QCOMPARE(s.lbAvvioInCorso->font().pixelSize(), 9);
    QVERIFY(s.lbAvvioInCorso->y() > s.lbProgramma->y());
    // The picture fills the full width at the bottom, from y = 166 to the last row, 299.
    QCOMPARE(s.imgSplash->geometry(), QRect(0, 300 - 134, 450, 134));
    QVERIFY(!s.imgSplash->pixmap().isNull());
    // Reads the interval only, so the test does not wait four seconds.
    QCOMPARE(s.Timer1->interval(), 4000);
}

void TestMainWindow::messageBoxesArePlainText_data()
{
    QTest::addColumn<QString>("box"); // "message", "question", "error", "default no"
    for (const char *b : {"message", "question", "error", "default no"}) QTest::newRow(b) << b;
}

// An import error quotes the device's value; a site name comes from the
// reference database: a box shows such texts as they stand.
void TestMainWindow::messageBoxesArePlainText()
{
    QFETCH(QString, box);
    const QString text = QStringLiteral("valore \"<img src=/etc/x.png><font color=red>X</font>\" in evil\u202Egpj.exe");
    const int icon = box == u"message" ? QMessageBox::Information
                     : box == u"error" ? QMessageBox::Critical
                                       : QMessageBox::Question;
    const std::unique_ptr<QMessageBox> b =
        box == u"default no" ? QtPrompts::defaultNoBox(text, QStringLiteral("Sì"), QStringLiteral("No"), nullptr)
                             : QtPrompts::plainBox(icon, text, nullptr);
    QCOMPARE(b->textFormat(), Qt::PlainText);
    QCOMPARE(b->text(),
             QStringLiteral("valore \"<img src=/etc/x.png><font color=red>X</font>\" in evil\\u202Egpj.exe"));
}

// The reference database holds the sites' passwords: one that others can
// read is made private at start-up and said so once, on the status bar.
void TestMainWindow::referenceFileOthersCanRead()
{
    writeReferenceDb(dir->path(), RefDb::Good);
    const QString path = dir->filePath(QStringLiteral("Glacelog.db"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadOther));
    start(RefDb::Missing); // the file is there already: nothing written over it
    QVERIFY(scope->prompts.errors().isEmpty());
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    auto *panel = surface(*w).StatusBar()->findChild<QLabel *>(QStringLiteral("StatusPanel5"));
    QVERIFY(panel);
    QVERIFY2(panel->text().startsWith(QStringLiteral("\u26A0")), qPrintable(panel->text()));
    QVERIFY2(panel->toolTip().contains(QLatin1String("era leggibile da altri utenti")), qPrintable(panel->toolTip()));
}

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
