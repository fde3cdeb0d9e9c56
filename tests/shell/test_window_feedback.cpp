// What the main window tells the user about the readings it holds and what
// it did, over the demo workspace: the words of the page "Episodi" and the
// number of episodes it shows, the decoded-message box following the current
// reading, the counters' tooltips from the evidence, errors in the window's
// language and the status bar naming what a command wrote.
#include "DateTime.h"
#include "DemoLogs.h"
#include "EpisodeTotals.h"
#include "EventDecoding.h"
#include "EvidencePage.h"
#include "FMainTestSurface.h"
#include "GridView.h"
#include "ShownText.h"
#include "TestSupport.h"
#include "ViewOrder.h"
#include "XlsxTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QtTest>

using namespace gl;
using namespace gl::evidence;

Q_DECLARE_METATYPE(gl::evidence::EpisodeKind)

namespace {

QString shown(const views::GridModel &m, int viewRow, const char *field)
{
    return m.data(m.index(viewRow, m.columnByField(QString::fromLatin1(field)))).toString();
}

} // namespace

class TestWindowFeedback : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void episodeGridInWords();
    void episodeGridInTheLanguageShown();
    void numberOfEpisodesShown();
    void messagesFollowTheCursor();
    void messagesAfterADoubleClickOnAnEpisode();
    void messagesEmptiedByAnImport();
    void arrowsKeepTheirOwnMessages();
    void counterToolTips_data();
    void counterToolTips();
    void counterToolTipsInTheLanguageShown();
    void errorsInTheWindowsLanguage();
    void statusBarNamesWhatWasWritten_data();
    void statusBarNamesWhatWasWritten();

private:
    EvidencePage &page() { return *surface(*w_).EvidenzaEpisodi(); }
    void load(const QString &folder);
    void english(const QStringList &rows); // "Italiano=English" rows, then the window in English
    int positionWith(const char *field, bool withCode);
    bool describesCurrentReading();
    QTemporaryDir work_;
    std::unique_ptr<test::PromptsScope> scope_;
    std::unique_ptr<TFRM_Main> w_;
};

void TestWindowFeedback::initTestCase()
{
    devicelog::createDemoWorkspace(work_.path());
    QDir::setCurrent(work_.path()); // the window opens the demo's reference database
}

void TestWindowFeedback::init()
{
    scope_ = std::make_unique<test::PromptsScope>();
    w_ = std::make_unique<TFRM_Main>();
    w_->resize(1165, 700);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    // A fresh window: the counters say nothing more than their "...".
    QCOMPARE(surface(*w_).pageDati()->lbMinutiAperturaVanoA->toolTip(), QString());
    load(work_.filePath(QStringLiteral("logs")));
    QVERIFY(scope_->prompts.errors().isEmpty());
    scope_->prompts.clear();
}

void TestWindowFeedback::cleanup()
{
    // The English rows go (the demo's with them): no test depends on another's dictionary.
    surface(*w_).SQLConnection().exec(QStringLiteral("DELETE FROM traduzioni WHERE Lingua = 'EN'"));
    w_.reset();
    scope_.reset();
}

void TestWindowFeedback::load(const QString &folder)
{
    scope_->prompts.answerFile(folder + QStringLiteral("/logdb1.db"));
    surface(*w_).dxCaricaLetture()->click();
    QCoreApplication::processEvents(); // the page refreshes once the import has returned
}

void TestWindowFeedback::english(const QStringList &rows)
{
    for (const QString &r : rows) {
        // The test's row replaces the demo's own, if it has one.
        surface(*w_).SQLConnection().exec(
            QStringLiteral("DELETE FROM traduzioni WHERE Lingua = 'EN' AND Italiano = '%1'")
                .arg(r.section(u'=', 0, 0)));
        surface(*w_).SQLConnection().exec(
            QStringLiteral("INSERT INTO traduzioni (Lingua, Italiano, Desc_Lingua) VALUES ('EN', '%1', '%2')")
                .arg(r.section(u'=', 0, 0), r.section(u'=', 1)));
    }
    surface(*w_).pageDati()->cbLingua->setCurrentIndex(
        surface(*w_).pageDati()->cbLingua->findData(QStringLiteral("EN")));
    surface(*w_).cbLinguaClick();
}

// memErrori holds an entry for each event code of the current reading, and no other.
bool TestWindowFeedback::describesCurrentReading()
{
    const MemTable &log = *surface(*w_).cdsLog();
    const QString memo = surface(*w_).pageDati()->memErrori->toPlainText();
    int entries = 0;
    for (const EpisodeKind k : {EpisodeKind::EventsA, EpisodeKind::EventsB, EpisodeKind::EventsMonitor}) {
        const int32_t code = log.asInt(log.fieldByName(kindField(k)));
        if (code <= 0) continue;
        ++entries;
        if (!memo.contains(QStringLiteral("%1 (%2)").arg(kindLabel(k)).arg(code))) return false;
    }
    return entries > 0 || memo.isEmpty();
}

// The first index position of cdsLog whose `field` is above 0 (withCode) or not.
int TestWindowFeedback::positionWith(const char *field, bool withCode)
{
    MemTable &log = *surface(*w_).cdsLog();
    const int f = log.fieldByName(QString::fromLatin1(field));
    for (int pos = 0; pos < log.recordCount(); ++pos)
        if ((log.intAt(log.rowAt(pos), f) > 0) == withCode) return pos;
    return -1;
}

void TestWindowFeedback::episodeGridInWords()
{
    const views::GridModel &m = *page().cxGridEpisodiView;
    QVERIFY(m.rowCount() > 0);
    QStringList labels;
    for (int k = 0; k < kEpisodeKindCount; ++k) labels << kindLabel(EpisodeKind(k));
    const Evidence &e = page().evidence();
    for (int r = 0; r < m.rowCount(); ++r) {
        const Episode &ep = *page().episodeAtRow(m.storageRow(r));
        QCOMPARE(shown(m, r, "Tipo"), kindLabel(ep.kind));
        QCOMPARE(shown(m, r, "Aperto"), ep.open ? QStringLiteral("in corso") : QStringLiteral("no"));
        QCOMPARE(shown(m, r, "Allarme"), !isTemperatureKind(ep.kind) ? QString()
                                         : ep.alarm                  ? QStringLiteral("sì")
                                                                     : QStringLiteral("no"));
    }
    QVERIFY(!e.episodes.empty());
    // The kind box offers the same labels, in the table's order, after all kinds.
    QComboBox *box = page().cbTipoEpisodio;
    QCOMPARE(box->count(), kEpisodeKindCount + 1);
    for (int k = 0; k < kEpisodeKindCount; ++k) {
        QCOMPARE(box->itemText(k + 1), labels[k]);
        QCOMPARE(box->itemData(k + 1).toInt(), k);
    }
    // The XLSX holds what the grid shows.
    surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageEpisodi());
    const QString path = work_.filePath(QStringLiteral("parole.xlsx"));
    scope_->prompts.answerFile(path);
    surface(*w_).dxBarExportExcel()->click();
    QVERIFY(scope_->prompts.errors().isEmpty());
    const auto sheets = test::readXlsx(path);
    const int tipo = int(sheets[0].header().indexOf(QStringLiteral("Tipo")));
    const int allarme = int(sheets[0].header().indexOf(QStringLiteral("Allarme")));
    QVERIFY(tipo >= 0 && allarme >= 0);
    QCOMPARE(sheets[0].rows.size(), m.rowCount() + 1);
    for (int r = 0; r < m.rowCount(); ++r) {
        const QJsonArray row = sheets[0].rows[r + 1].toArray();
        QCOMPARE(row[tipo].toObject()["v"].toString(), shown(m, r, "Tipo"));
        if (!shown(m, r, "Allarme").isEmpty())
            QCOMPARE(row[allarme].toObject()["v"].toString(), shown(m, r, "Allarme"));
    }
}

void TestWindowFeedback::episodeGridInTheLanguageShown()
{
    english({"Porta VANO A=Door A", "sì=yes", "no=no", "Sopra il limite VANO A=Above the limit A"});
    const views::GridModel &m = *page().cxGridEpisodiView;
    QStringList kinds, alarms;
    for (int r = 0; r < m.rowCount(); ++r) {
        kinds << shown(m, r, "Tipo");
        alarms << shown(m, r, "Allarme");
    }
    QVERIFY(kinds.contains(QStringLiteral("Door A")));
    QVERIFY(kinds.contains(QStringLiteral("Above the limit A")));
    QVERIFY(!kinds.contains(QStringLiteral("Porta VANO A")));
    QVERIFY(alarms.contains(QStringLiteral("yes")));
    QVERIFY(!alarms.contains(QStringLiteral("sì")));
    QCOMPARE(page().cbTipoEpisodio->itemText(1), QStringLiteral("Door A"));
    // Back in Italian, the Italian words again.
    surface(*w_).pageDati()->cbLingua->setCurrentIndex(
        surface(*w_).pageDati()->cbLingua->findData(QStringLiteral("IT")));
    surface(*w_).cbLinguaClick();
    QCOMPARE(shown(m, 0, "Tipo"), kindLabel(page().episodeAtRow(m.storageRow(0))->kind));
    QCOMPARE(page().cbTipoEpisodio->itemText(1), QStringLiteral("Porta VANO A"));
}

void TestWindowFeedback::numberOfEpisodesShown()
{
    views::GridModel &m = *page().cxGridEpisodiView;
    QLineEdit *count = page().edEpisodiMostrati;
    QCOMPARE(count->text(), QString::number(page().evidence().episodes.size()));
    page().cbTipoEpisodio->setCurrentIndex(page().cbTipoEpisodio->findData(int(EpisodeKind::DoorA)));
    QCOMPARE(count->text(), QStringLiteral("4"));
    // The grid's own filter: only the episodes it leaves.
    page().cbTipoEpisodio->setCurrentIndex(0);
    const int durata = m.columnByField(u"Durata");
    m.setFilter(durata, views::equalsFilter(*m.table(), m.column(durata).field, QStringLiteral("2700")));
    QCOMPARE(count->text(), QString::number(m.rowCount()));
    QVERIFY(m.rowCount() >= 1 && m.rowCount() < int(page().evidence().episodes.size()));
    m.clearFilters();
    QCOMPARE(count->text(), QString::number(page().evidence().episodes.size()));
    // A range without readings: none shown.
    surface(*w_).pageGrafici()->edDataDa->setDate(QDate(2030, 1, 1));
    surface(*w_).pageGrafici()->edDataA->setDate(QDate(2030, 1, 2));
    QCoreApplication::processEvents();
    QCOMPARE(count->text(), QStringLiteral("0"));
}

void TestWindowFeedback::messagesFollowTheCursor()
{
    MemTable &log = *surface(*w_).cdsLog();
    const int event = positionWith("eventi_A", true), quiet = positionWith("eventi_A", false);
    QVERIFY(event >= 0 && quiet >= 0);
    // As a click in the readings grid moves it.
    surface(*w_).pageDati()->gridDatiDBTableView1->moveCursorToViewRow(
        surface(*w_).pageDati()->gridDatiDBTableView1->viewRowOf(log.rowAt(event)));
    QCOMPARE(log.recNo(), event);
    const int32_t code = log.asInt(log.fieldByName(u"eventi_A"));
    const QString memo = surface(*w_).pageDati()->memErrori->toPlainText();
    QVERIFY2(memo.startsWith(QStringLiteral("Eventi VANO A (%1)").arg(code)), qPrintable(memo));
    QVERIFY2(memo.contains(QStringLiteral("Allarme alta temperatura")), qPrintable(memo));
    QVERIFY(describesCurrentReading());
    log.moveTo(quiet);
    QVERIFY(!surface(*w_).pageDati()->memErrori->toPlainText().contains(QStringLiteral("Eventi VANO A")));
    QVERIFY2(describesCurrentReading(), qPrintable(surface(*w_).pageDati()->memErrori->toPlainText()));
    // Every reading on the way, as the arrow keys walk the grid.
    for (int pos = event - 3; pos <= event + 3; ++pos) {
        log.moveTo(pos);
        QVERIFY2(describesCurrentReading(), qPrintable(QString::number(pos)));
    }
}

void TestWindowFeedback::messagesAfterADoubleClickOnAnEpisode()
{
    MemTable &log = *surface(*w_).cdsLog();
    log.moveTo(positionWith("eventi_A", false));
    const QString before = surface(*w_).pageDati()->memErrori->toPlainText();
    QVERIFY(!before.contains(QStringLiteral("Allarme alta temperatura")));

    surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageEpisodi());
    views::GridView *grid = page().gridEpisodi;
    const views::GridModel &m = *page().cxGridEpisodiView;
    int row = -1;
    for (int r = 0; r < m.rowCount() && row < 0; ++r)
        if (shown(m, r, "Tipo") == kindLabel(EpisodeKind::EventsA)) row = r;
    QVERIFY(row >= 0);
    grid->scrollTo(m.index(row, 0));
    const QRect cell = grid->visualRect(m.index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(surface(*w_).PageControl1()->currentWidget(), surface(*w_).pageDati());
    QVERIFY(log.asInt(log.fieldByName(u"eventi_A")) > 0); // on the episode's first reading
    QVERIFY2(surface(*w_).pageDati()->memErrori->toPlainText().contains(QStringLiteral("Allarme alta temperatura")),
             qPrintable(surface(*w_).pageDati()->memErrori->toPlainText()));
}

void TestWindowFeedback::messagesEmptiedByAnImport()
{
    MemTable &log = *surface(*w_).cdsLog();
    log.moveTo(positionWith("eventi_A", true));
    QVERIFY(!surface(*w_).pageDati()->memErrori->toPlainText().isEmpty());
    load(work_.filePath(QStringLiteral("logs")));
    QVERIFY(scope_->prompts.errors().isEmpty());
    QCOMPARE(surface(*w_).pageDati()->memErrori->toPlainText(), QString());
    // A folder refused (no log files) loads nothing: the box is not emptied, it describes the current reading.
    log.moveTo(positionWith("eventi_A", true));
    const QString shownBefore = surface(*w_).pageDati()->memErrori->toPlainText();
    QVERIFY(!shownBefore.isEmpty());
    QTemporaryDir empty;
    load(empty.path());
    QCOMPARE(scope_->prompts.errors().size(), 1);
    // Its tail reads the first and last readings again, which moves the cursor: the box follows it.
    QVERIFY2(describesCurrentReading(), qPrintable(surface(*w_).pageDati()->memErrori->toPlainText()));
}

void TestWindowFeedback::arrowsKeepTheirOwnMessages()
{
    MemTable &log = *surface(*w_).cdsLog();
    log.first();
    surface(*w_).pageDati()->btnEventiA_A->click();
    QVERIFY(surface(*w_).IDEventiA() != 0);
    // The arrows' entry stands as they wrote it: the messages of their kind, no heading.
    const QString memo = surface(*w_).pageDati()->memErrori->toPlainText();
    QVERIFY2(memo.startsWith(QStringLiteral("Allarme alta temperatura")), qPrintable(memo));
    // A door search leaves it empty, wherever it stops.
    surface(*w_).pageDati()->btnAperturaVanoA_A->click();
    QCOMPARE(surface(*w_).pageDati()->memErrori->toPlainText(), QString());
}

void TestWindowFeedback::counterToolTips_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<EpisodeKind>("kind");
    QTest::addColumn<QString>("one");  // the word the tooltip uses for one episode
    QTest::addColumn<QString>("many"); // and for any other number
    using K = EpisodeKind;
    QTest::newRow("door A") << "lbMinutiAperturaVanoA" << K::DoorA << "apertura"
                            << "aperture";
    QTest::newRow("door B") << "lbMinutiAperturaVanoB" << K::DoorB << "apertura"
                            << "aperture";
    QTest::newRow("blackout") << "lbTotaleBlackOUT" << K::Blackout << "blackout"
                              << "blackout";
    QTest::newRow("events A") << "lbTotaleEventiA" << K::EventsA << "evento"
                              << "eventi";
    QTest::newRow("events B") << "lbTotaleEventiB" << K::EventsB << "evento"
                              << "eventi";
    QTest::newRow("events monitor") << "lbTotaleEventiMONITOR" << K::EventsMonitor << "evento"
                                    << "eventi";
}

void TestWindowFeedback::counterToolTips()
{
    QFETCH(QString, label);
    QFETCH(EpisodeKind, kind);
    QFETCH(QString, one);
    QFETCH(QString, many);
    auto *l = w_->findChild<QLabel *>(label);
    QVERIFY(l);
    int n = 0;
    qint64 seconds = 0;
    for (const Episode &ep : page().evidence().episodes)
        if (ep.kind == kind) ++n, seconds += ep.durationS;
    QCOMPARE(l->toolTip(), QStringLiteral("%1 %2, %3").arg(n).arg(n == 1 ? one : many, dt::formatDuration(seconds)));
    // The counter itself stays as the import counts it.
    QVERIFY(l->text() != l->toolTip());
    if (kind == EpisodeKind::DoorA) QVERIFY(l->toolTip().startsWith(QStringLiteral("4 aperture, ")));
}

void TestWindowFeedback::counterToolTipsInTheLanguageShown()
{
    english({"%1 aperture, %2=%1 openings, %2"});
    const QString tip = surface(*w_).pageDati()->lbMinutiAperturaVanoA->toolTip();
    QVERIFY2(tip.startsWith(QStringLiteral("4 openings, ")), qPrintable(tip));
}

void TestWindowFeedback::errorsInTheWindowsLanguage()
{
    QTemporaryDir empty;
    const QString folder = QDir::toNativeSeparators(QFileInfo(empty.path()).absoluteFilePath());
    load(empty.path());
    QCOMPARE(scope_->prompts.errors(), QStringList{QStringLiteral("nessun file di log (logdb*.db) in ") + folder});
    scope_->prompts.clear();
    english({"nessun file di log (logdb*.db) in %1=No log files (logdb*.db) in %1"});
    load(empty.path());
    QCOMPARE(scope_->prompts.errors(), QStringList{QStringLiteral("No log files (logdb*.db) in ") + folder});
}

void TestWindowFeedback::statusBarNamesWhatWasWritten_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("typed");   // the name given in the save dialog
    QTest::addColumn<QString>("written"); // the file the command wrote
    QTest::addColumn<bool>("inEnglish");
    QTest::newRow("export") << "xlsx"
                            << "episodi.xlsx"
                            << "episodi.xlsx" << false;
    QTest::newRow("chart") << "chart"
                           << "grafico"
                           << "grafico.jpg" << false;
    QTest::newRow("report") << "pdf"
                            << "rapporto"
                            << "rapporto.pdf" << false;
    QTest::newRow("report, in English") << "pdf"
                                        << "report.pdf"
                                        << "report.pdf" << true;
}

void TestWindowFeedback::statusBarNamesWhatWasWritten()
{
    QFETCH(QString, command);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, inEnglish);
    if (inEnglish) english({"Salvato: %1=Saved: %1"});
    QDir(work_.path()).mkpath(QStringLiteral("out"));
    const QString dir = work_.filePath(QStringLiteral("out/") + QString::fromLatin1(QTest::currentDataTag()));
    QDir().mkpath(dir);
    scope_->prompts.answerFile(dir + u'/' + typed);
    if (command == u"xlsx") {
        surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageEpisodi());
        surface(*w_).dxBarExportExcel()->click();
    } else if (command == u"chart") {
        surface(*w_).btnSalvaGraficoClick();
    } else {
        surface(*w_).dxBarRapportoPDF()->click();
    }
    QVERIFY2(scope_->prompts.errors().isEmpty(), qPrintable(scope_->prompts.errors().join(u'\n')));
    const QString path = dir + u'/' + written;
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(surface(*w_).statusPanelText(1),
             (inEnglish ? QStringLiteral("Saved: ") : QStringLiteral("Salvato: ")) + written);
    auto *panel = surface(*w_).StatusBar()->findChild<QLabel *>(QStringLiteral("StatusPanel1"));
    QCOMPARE(panel->toolTip(), plainToolTip(QDir::toNativeSeparators(path))); // the whole path, never markup
}

QTEST_MAIN(TestWindowFeedback)
#include "test_window_feedback.moc"
