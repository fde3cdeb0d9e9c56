// The page "Flotta" of the main window worked as a user would: where it sits
// and which folder it starts in, "Cambia cartella..." and the rows arriving
// one by one with the bar counting them, the verdict colours, "Annulla", the
// refresh after "Import FTP", the double click that loads a cabinet as
// "Carica Letture" does, and "Export Excel" of the rows.
#include "FMainTestSurface.h"
#include "FleetFixture.h"
#include "FleetPage.h"
#include "GridView.h"
#include "TestSupport.h"
#include "XlsxTestSupport.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace gl;
using gl::test::LogFolder;
using gl::test::readings;

namespace {

QString shown(const views::GridModel &m, int viewRow, const char16_t *field)
{
    return m.data(m.index(viewRow, m.columnByField(field))).toString();
}

int rowOf(const views::GridModel &m, const QString &folder)
{
    for (int r = 0; r < m.rowCount(); ++r)
        if (shown(m, r, u"Cartella") == folder) return r;
    return -1;
}

} // namespace

class TestFleetWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageForEveryUserInTheSitesFolder();
    void rowsArriveAsCabinetsFinish();
    void cancelStopsTheRun();
    void refreshedAfterImportFtp();
    void doubleClickLoadsTheCabinet();
    void exportWritesTheRows();

private:
    fleet::FleetPage &page() { return *surface(*w_).FlottaArmadi(); }
    void runOn(const QString &root);
    QTemporaryDir work_, cacheHome_;
    LogFolder root_;
    std::unique_ptr<test::PromptsScope> scope_;
    std::unique_ptr<TFRM_Main> w_;
};

void TestFleetWindow::initTestCase()
{
    qputenv("XDG_CACHE_HOME", cacheHome_.path().toLocal8Bit());
    test::createReferenceDb(work_.filePath(QStringLiteral("Glacelog.db")),
                            {"insert into ftp (Nome, Host, User, Password, Porta, Cartella) values "
                             "('site1', '127.0.0.1', 'u', 'p', 22, '/logs')"});
    QDir::setCurrent(work_.path());
    test::writeFleetRoot(root_);
}

void TestFleetWindow::init()
{
    scope_ = std::make_unique<test::PromptsScope>();
    w_ = std::make_unique<TFRM_Main>();
    w_->resize(1165, 700);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
}

void TestFleetWindow::cleanup()
{
    w_.reset();
    scope_.reset();
}

// "Cambia cartella..." with `root` as the answer; returns once the run ended.
void TestFleetWindow::runOn(const QString &root)
{
    surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageFlotta());
    QSignalSpy finished(&page(), &fleet::FleetPage::runFinished);
    if (page().running()) QVERIFY(finished.wait(60000)); // the run of the first showing
    finished.clear();
    scope_->prompts.answerFile(root);
    page().btnCambiaCartella->click();
    if (finished.isEmpty()) QVERIFY(finished.wait(60000));
}

void TestFleetWindow::pageForEveryUserInTheSitesFolder()
{
    QTabWidget *tabs = surface(*w_).PageControl1();
    const int i = tabs->indexOf(surface(*w_).pageFlotta());
    QCOMPARE(tabs->tabText(i), QStringLiteral("Flotta"));
    QCOMPARE(i, tabs->indexOf(surface(*w_).pageEpisodi()) + 1);
    QVERIFY(tabs->isTabVisible(i)); // no access code entered
    QVERIFY(tabs->isTabEnabled(i));
    // The folder "Import FTP" fetches the sites into: the program's own.
    QCOMPARE(page().root(), QCoreApplication::applicationDirPath());
    QCOMPARE(page().edCartellaFlotta->text(), QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    QVERIFY(!page().hasRun()); // nothing read before the page is shown
}

void TestFleetWindow::rowsArriveAsCabinetsFinish()
{
    QList<int> barWhenRowCame;
    bool allWhileRunning = true; // each row shows while the run goes on, "Annulla" still offered
    connect(&page(), &fleet::FleetPage::rowAdded, this, [&] {
        barWhenRowCame << page().pbFlotta->value();
        allWhileRunning &= page().running() && page().btnAnnulla->isEnabled() && !page().btnAggiorna->isEnabled();
    });
    page().setJobs(1);
    runOn(root_.path());
    QCOMPARE(scope_->prompts.askedOf(ScriptedPrompts::Kind::OpenFile).last().file.directory,
             QCoreApplication::applicationDirPath());
    QCOMPARE(page().edCartellaFlotta->text(), QDir::toNativeSeparators(root_.path()));
    const views::GridModel &m = *page().cxGridFlottaView;
    QCOMPARE(m.rowCount(), 5);
    // One row at a time, the bar counting those before it.
    QCOMPARE(barWhenRowCame, QList<int>({1, 2, 3, 4, 5}));
    QVERIFY(allWhileRunning);
    QCOMPARE(page().pbFlotta->value(), 5);
    QCOMPARE(page().pbFlotta->maximum(), 5);
    QVERIFY(page().btnAggiorna->isEnabled());
    QVERIFY(!page().btnAnnulla->isEnabled());

    const int verdict = m.columnByField(u"Esito");
    const auto colour = [&](const QString &folder) {
        return m.data(m.index(rowOf(m, folder), verdict), Qt::BackgroundRole).value<QColor>();
    };
    QCOMPARE(shown(m, rowOf(m, "cab1"), u"Esito"), QStringLiteral("alarm"));
    QCOMPARE(shown(m, rowOf(m, "cab2"), u"Esito"), QStringLiteral("ok"));
    QCOMPARE(shown(m, rowOf(m, "cab10"), u"Esito"), QStringLiteral("warning"));
    QCOMPARE(shown(m, rowOf(m, "bad"), u"Esito"), QStringLiteral("error"));
    QVERIFY(shown(m, rowOf(m, "bad"), u"Errore").contains(QStringLiteral("column door")));
    QSet<QRgb> colours;
    for (const char *f : {"cab1", "cab2", "cab10", "bad"}) {
        QVERIFY(colour(f).isValid());
        colours << colour(f).rgb();
    }
    QCOMPARE(colours.size(), 4); // each verdict its own colour
    QVERIFY(!m.data(m.index(rowOf(m, "cab1"), m.columnByField(u"Letture")), Qt::BackgroundRole).isValid());
    QCOMPARE(shown(m, rowOf(m, "site1"), u"Sito"), QStringLiteral("site1"));
    QCOMPARE(shown(m, rowOf(m, "cab1"), u"Letture"), QStringLiteral("60"));

    // The project's grid: sort by a header click, filter by value.
    page().cxGridFlottaView->cycleSort(m.columnByField(u"Letture"));
    QCOMPARE(shown(m, 0, u"Cartella"), QStringLiteral("bad")); // no readings: empty first
    QCOMPARE(shown(m, 4, u"Cartella"), QStringLiteral("cab1"));
    page().cxGridFlottaView->setFilter(
        verdict, views::equalsFilter(*page().cdsFlotta(), m.column(verdict).field, QStringLiteral("warning")));
    QCOMPARE(m.rowCount(), 2); // cab10 and site1
}

void TestFleetWindow::cancelStopsTheRun()
{
    // Cabinets big enough that one is still being read when the first row shows.
    LogFolder big;
    big.makeFolder(QStringLiteral("c00"));
    big.write(QStringLiteral("c00/logdb1.db"), readings(test::at(2025, 1, 1), 20000, true));
    for (int i = 1; i < 8; ++i) {
        big.makeFolder(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(QFile::copy(big.file("c00/logdb1.db"),
                            big.file(QStringLiteral("c%1/logdb1.db").arg(i, 2, 10, QLatin1Char('0')))));
    }
    page().setJobs(1);
    page().setCache(nullptr);
    connect(&page(), &fleet::FleetPage::rowAdded, this, [&] {
        if (page().btnAnnulla->isEnabled()) page().btnAnnulla->click();
    });
    runOn(big.path());
    const int rows = page().cxGridFlottaView->rowCount();
    QVERIFY2(rows >= 1 && rows < 8, qPrintable(QString::number(rows)));
    QCOMPARE(page().pbFlotta->value(), rows);
    QVERIFY(page().lbStatoFlotta->text().startsWith(QStringLiteral("Interrotto: %1 di 8").arg(rows)));
    QVERIFY(!page().running());
}

void TestFleetWindow::refreshedAfterImportFtp()
{
    runOn(root_.path());
    QCOMPARE(page().cxGridFlottaView->rowCount(), 5);
    // A site fetched a new cabinet folder meanwhile.
    root_.makeFolder(QStringLiteral("site2"));
    root_.write(QStringLiteral("site2/logdb1.db"), readings(test::at(2025, 3, 5), 10, false));
    QSignalSpy finished(&page(), &fleet::FleetPage::runFinished);
    scope_->prompts.answerDialog([](QDialog &) { return true; }); // "Continua" with no site ticked
    surface(*w_).dxBarImportFTP()->click();
    QVERIFY(finished.wait(60000));
    QCOMPARE(page().cxGridFlottaView->rowCount(), 6);
    QVERIFY(rowOf(*page().cxGridFlottaView, "site2") >= 0);
    QDir(root_.file("site2")).removeRecursively();
}

void TestFleetWindow::doubleClickLoadsTheCabinet()
{
    runOn(root_.path());
    const views::GridModel &m = *page().cxGridFlottaView;
    const int row = rowOf(m, "cab1");
    QVERIFY(row >= 0);
    QTableView *grid = page().gridFlotta;
    grid->scrollTo(m.index(row, 0));
    const QRect cell = grid->visualRect(m.index(row, 0));
    // As a user does it: the first click of the pair presses on the row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY2(scope_->prompts.errors().isEmpty(), qPrintable(scope_->prompts.errors().join('\n')));
    QCOMPARE(surface(*w_).PageControl1()->currentWidget(), surface(*w_).pageDati());
    QCOMPARE(surface(*w_).cdsLog()->recordCount(), 60);
    QVERIFY(!surface(*w_).pageDati()->lbProductCodeLetto->text().isEmpty());
    // No dialog was asked: the row said which folder.
    QCOMPARE(scope_->prompts.askedOf(ScriptedPrompts::Kind::OpenFile).size(), 1); // "Cambia cartella..." only

    // A row in error loads what it can and reports the import's error, as "Carica Letture" does.
    surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageFlotta());
    const int bad = rowOf(m, "bad");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(m.index(bad, 0)).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(m.index(bad, 0)).center());
    QCOMPARE(scope_->prompts.errors().size(), 1);
    QVERIFY(scope_->prompts.errors().first().contains(QStringLiteral("colonna door"))); // in the window's words
}

void TestFleetWindow::exportWritesTheRows()
{
    runOn(root_.path());
    const QString path = work_.filePath(QStringLiteral("flotta.xlsx"));
    scope_->prompts.answerFile(path);
    surface(*w_).dxBarExportExcel()->click();
    QVERIFY2(scope_->prompts.errors().isEmpty(), qPrintable(scope_->prompts.errors().join('\n')));
    const auto sheets = test::readXlsx(path);
    QCOMPARE(sheets.size(), 2);
    // What the rows were taken from: the fleet's folder, not the cabinet loaded (none here).
    QCOMPARE(sheets[1].name, QStringLiteral("Info"));
    QCOMPARE(test::infoValue(sheets[1], "Cartella").toString(), QDir::toNativeSeparators(root_.path()));
    QCOMPARE(test::infoValue(sheets[1], "Limiti").toString(), QStringLiteral("Limiti del controllore"));
    QCOMPARE(test::infoValue(sheets[1], "Programma").toString(), QStringLiteral("Glacelog"));
    QCOMPARE(sheets[0].rows.size(), 6);
    QCOMPARE(sheets[0].header().mid(0, 4), QStringList({"Cartella", "Esito", "Sito", "Product code"}));
    // The reader leaves out a row's empty cells at its end ("Errore" of the rows without one).
    QJsonArray got = test::cellValues(sheets[0].rows);
    const QJsonArray want = test::expectedCells(surface(*w_).gridSnapshot(page().gridFlotta));
    QCOMPARE(got.size(), want.size());
    for (qsizetype r = 0; r < got.size(); ++r) {
        QJsonArray row = got[r].toArray();
        while (row.size() < want[r].toArray().size()) row.append(QJsonValue());
        QCOMPARE(row, want[r].toArray());
    }
}

QTEST_MAIN(TestFleetWindow)
#include "test_fleet_window.moc"
