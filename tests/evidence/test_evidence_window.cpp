// The page "Episodi" of the main window over the demo workspace: where it
// sits, how it fills after an import and follows the chart's date editors,
// the kind and delay boxes, the messages in the language shown, and the
// double click that takes the readings grid to an episode.
#include "../devicelog/LogFixture.h"
#include "Cabinet.h"
#include "ChartLink.h"
#include "ChartPlot.h"
#include "DateTime.h"
#include "DemoLogs.h"
#include "EpisodeGridSupport.h"
#include "EvidencePage.h"
#include "FMainTestSurface.h"
#include "GridView.h"
#include "TestSupport.h"
#include "RefGrid.h"
#include "XlsxTestSupport.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

using namespace gl;
using namespace gl::evidence;

using test::rowOfKind;
using test::shown;

class TestEvidenceWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageAfterMinimoMassimo();
    void fillsAfterTheImport();
    void followsTheChartsDateEditors();
    void delayAndKindBoxes();
    void messagesInTheLanguageShown();
    void contextBesideEachExcursion();
    void doubleClickShowsTheFirstReading();
    void exportWritesEpisodesStatisticsAndGaps();
    void exportsEndWithInfo_data();
    void exportsEndWithInfo();
    void warnsOfTimeOrderAndImplausibleValues();
    void alarmProfilesFromGestioneDatabase();

private:
    EvidencePage &page() { return *surface(*w_).EvidenzaEpisodi(); }
    QTemporaryDir work_;
    QString startDir_;
    std::unique_ptr<test::PromptsScope> scope_;
    std::unique_ptr<TFRM_Main> w_;
};

void TestEvidenceWindow::initTestCase()
{
    startDir_ = QDir::currentPath();
    devicelog::createDemoWorkspace(work_.path());
    QDir::setCurrent(work_.path()); // the window opens the demo's reference database
}

void TestEvidenceWindow::init()
{
    scope_ = std::make_unique<test::PromptsScope>();
    w_ = std::make_unique<TFRM_Main>();
    w_->resize(1165, 700);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    scope_->prompts.answerFile(work_.filePath(QStringLiteral("logs/logdb1.db")));
    surface(*w_).dxCaricaLetture()->click();
    QVERIFY(scope_->prompts.errors().isEmpty());
    QCoreApplication::processEvents(); // the page refreshes once the import has returned
    scope_->prompts.clear();
}

void TestEvidenceWindow::cleanup()
{
    w_.reset();
    scope_.reset();
}

void TestEvidenceWindow::pageAfterMinimoMassimo()
{
    const QStringList tabs = surface(*w_).visibleTabCaptions();
    QCOMPARE(tabs.mid(0, 4), QStringList({"Dati", "Grafici", "Minimo / Massimo", "Episodi"}));
    QCOMPARE(surface(*w_).PageControl1()->indexOf(surface(*w_).pageEpisodi()), 3);
}

void TestEvidenceWindow::fillsAfterTheImport()
{
    const views::GridModel &m = *page().cxGridEpisodiView;
    const Evidence expected = computeEvidence(*surface(*w_).cdsLog(), page().evidence().options);
    QCOMPARE(page().evidence().records, surface(*w_).cdsLog()->recordCount());
    QCOMPARE(m.rowCount(), int(expected.episodes.size()));
    // The 6 November blackout: 45 minutes, shown as h:mm:ss; its high-temperature excursion.
    const int blackout = rowOfKind(m, EpisodeKind::Blackout);
    QVERIFY(blackout >= 0);
    QCOMPARE(shown(m, blackout, "Durata"), QStringLiteral("0:45:00"));
    QCOMPARE(shown(m, blackout, "Inizio"), dt::formatShortDateTime(dt::fromParts(2025, 11, 6, 2, 10)));
    const int high = rowOfKind(m, EpisodeKind::HighA);
    QCOMPARE(shown(m, high, "Durata"), QStringLiteral("0:14:00"));
    QCOMPARE(shown(m, high, "Allarme"), QStringLiteral("sì"));
    // The summary strip: compartments A and B, then the monitor's sensors; no gaps in the demo.
    const views::GridModel &s = *page().cxGridStatisticheView;
    QCOMPARE(s.rowCount(), 4);
    QCOMPARE(shown(s, 0, "Sensore"), QStringLiteral("VANO A"));
    QCOMPARE(shown(s, 0, "MKT"), QString::number(*expected.a.mkt, 'f', 2)); // a computed mean: two decimals
    QCOMPARE(shown(s, 0, "Sopra"), QStringLiteral("0:14:00"));
    QCOMPARE(shown(s, 1, "Sensore"), QStringLiteral("VANO B"));
    QCOMPARE(page().edBuchi->text(), QStringLiteral("0"));
    QCOMPARE(page().edBuchiTotale->text(), QStringLiteral("0:00:00"));
    // The captions are the fields' labels, which the window translation passes through the dictionary.
    QCOMPARE(s.caption(s.columnByField(u"Piu_Lungo")), QStringLiteral("Più lungo"));
    // Columns are as wide as what they show: the mean's two decimals, not its every digit.
    const QFontMetrics fm(page().gridStatistiche->font());
    const int mean = s.columnByField(u"Media");
    const QString everyDigit = MemTableModel::displayText(*s.table(), s.storageRow(1), s.column(mean).field);
    QVERIFY(everyDigit.size() > 8);
    QVERIFY(page().gridStatistiche->columnWidth(mean) < fm.horizontalAdvance(everyDigit) + 14);
}

void TestEvidenceWindow::followsTheChartsDateEditors()
{
    surface(*w_).pageGrafici()->edDataDa->setDate(QDate(2025, 11, 6));
    surface(*w_).pageGrafici()->edDataA->setDate(QDate(2025, 11, 6));
    QCoreApplication::processEvents();
    const Evidence &e = page().evidence();
    QCOMPARE(e.records, 2880); // one day of readings every 30 s
    QCOMPARE(dt::toIsoText(*e.from), QStringLiteral("2025-11-06 00:00:00"));
    QCOMPARE(dt::toIsoText(*e.to), QStringLiteral("2025-11-06 23:59:30"));
    for (const Episode &ep : e.episodes) QCOMPARE(dt::toDate(ep.start), QDate(2025, 11, 6));
    QCOMPARE(page().cxGridEpisodiView->rowCount(), int(e.episodes.size()));
    QVERIFY(e.episodes.size() >= 3); // blackout, its events, the excursion, a door
}

void TestEvidenceWindow::delayAndKindBoxes()
{
    const views::GridModel &m = *page().cxGridEpisodiView;
    const int episodes = m.rowCount();
    // 15 minutes: the 14-minute excursion stays listed and timed, but is no alarm.
    page().edRitardoAllarme->setValue(15);
    const int high = rowOfKind(m, EpisodeKind::HighA);
    QCOMPARE(shown(m, high, "Allarme"), QStringLiteral("no"));
    QCOMPARE(shown(m, high, "Durata"), QStringLiteral("0:14:00"));
    QCOMPARE(m.rowCount(), episodes);
    const views::GridModel &s = *page().cxGridStatisticheView;
    QCOMPARE(shown(s, 0, "Allarmi"), QStringLiteral("0"));
    QCOMPARE(shown(s, 0, "Sopra"), QStringLiteral("0:14:00"));
    QCOMPARE(page().evidence().options.delayS, 900);
    page().edRitardoAllarme->setValue(14);
    QCOMPARE(shown(m, high, "Allarme"), QStringLiteral("sì"));

    // One kind: only its episodes, the user's sort kept.
    page().cxGridEpisodiView->setSort(m.columnByField(u"Durata"), views::SortOrder::Descending);
    page().cbTipoEpisodio->setCurrentIndex(page().cbTipoEpisodio->findData(int(EpisodeKind::DoorA)));
    QCOMPARE(m.rowCount(), 4);
    for (int r = 0; r < m.rowCount(); ++r) QCOMPARE(shown(m, r, "Tipo"), QStringLiteral("Porta VANO A"));
    QCOMPARE(shown(m, 0, "Durata"), QStringLiteral("0:04:00"));
    page().cbTipoEpisodio->setCurrentIndex(0);
    QCOMPARE(m.rowCount(), episodes);
}

void TestEvidenceWindow::messagesInTheLanguageShown()
{
    const views::GridModel &m = *page().cxGridEpisodiView;
    const int events = rowOfKind(m, EpisodeKind::EventsA);
    QCOMPARE(shown(m, events, "Messaggi"), QStringLiteral("Allarme alta temperatura"));
    surface(*w_).pageDati()->cbLingua->setCurrentIndex(
        surface(*w_).pageDati()->cbLingua->findData(QStringLiteral("EN")));
    emit surface(*w_).pageDati()->cbLingua->activated(surface(*w_).pageDati()->cbLingua->currentIndex());
    QCOMPARE(shown(m, events, "Messaggi"), QStringLiteral("High temperature alarm"));
}

void TestEvidenceWindow::contextBesideEachExcursion()
{
    // The demo's excursion of 6 November (02:41:30, 14 minutes) comes with the
    // blackout from 02:10 that caused it and the event codes it raised.
    const views::GridModel &m = *page().cxGridEpisodiView;
    const int high = rowOfKind(m, EpisodeKind::HighA);
    QVERIFY(high >= 0);
    QCOMPARE(shown(m, high, "Contesto"), QStringLiteral("Blackout 02:10 (0:45:00); Eventi MONITOR 02:10 (0:45:00) "
                                                        "codici 2; Eventi VANO A 02:41 (0:14:00) codici 2"));
    // The other kinds have none.
    QCOMPARE(shown(m, rowOfKind(m, EpisodeKind::Blackout), "Contesto"), QString());
    // The column is shown, after the messages.
    const int column = m.columnByField(u"Contesto");
    QVERIFY(column > m.columnByField(u"Messaggi"));
    QVERIFY(!page().gridEpisodi->isColumnHidden(column));
    QCOMPARE(m.caption(column), QStringLiteral("Contesto"));
    // In the language shown: the kinds and words through the dictionary.
    surface(*w_).pageDati()->cbLingua->setCurrentIndex(
        surface(*w_).pageDati()->cbLingua->findData(QStringLiteral("EN")));
    emit surface(*w_).pageDati()->cbLingua->activated(surface(*w_).pageDati()->cbLingua->currentIndex());
    QCOMPARE(shown(m, high, "Contesto"), QStringLiteral("Blackout 02:10 (0:45:00); Monitor events 02:10 (0:45:00) "
                                                        "codes 2; Events, compartment A 02:41 (0:14:00) codes 2"));
    QCOMPARE(m.caption(column), QStringLiteral("Context"));
}

void TestEvidenceWindow::doubleClickShowsTheFirstReading()
{
    surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageEpisodi());
    views::GridView *grid = page().gridEpisodi;
    const views::GridModel &m = *page().cxGridEpisodiView;
    const int row = rowOfKind(m, EpisodeKind::Blackout);
    grid->scrollTo(m.index(row, 0));
    const QRect cell = grid->visualRect(m.index(row, 0));
    QVERIFY(cell.isValid());
    // As a user does it: the first click of the pair presses on the row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());

    QCOMPARE(surface(*w_).PageControl1()->currentWidget(), surface(*w_).pageDati());
    const MemTable &log = *surface(*w_).cdsLog();
    QCOMPARE(dt::toIsoText(log.floatAt(log.currentRow(), log.fieldByName(u"Data"))),
             QStringLiteral("2025-11-06 02:10:00"));
    QCOMPARE(log.intAt(log.currentRow(), log.fieldByName(u"assenza_rete")), 1);
    // The readings grid follows the cursor.
    QCOMPARE(surface(*w_).pageDati()->gridDatiElenco->currentIndex().row(),
             surface(*w_).pageDati()->gridDatiDBTableView1->currentViewRow());
    QCOMPARE(surface(*w_).pageDati()->gridDatiDBTableView1->currentViewRow(), log.recNo());
    // "Grafici" charts the episode (45 minutes) with ten minutes either side, its first reading marked.
    const int pos = log.recNo();
    surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageGrafici());
    const int marked = surface(*w_).pageGrafici()->chartPlot->markedRow();
    QVERIFY(marked >= 0);
    QCOMPARE(chart::logPositionOfChartRow(log, *surface(*w_).cdsGrafico(), marked), pos);
    const QCPRange view = surface(*w_).pageGrafici()->Grafico->xAxis->range();
    QVERIFY2(qAbs(view.lower - (marked - 20)) <= 1 && qAbs(view.size() - (90 + 40)) <= 2,
             qPrintable(QStringLiteral("%1 .. %2, mark %3").arg(view.lower).arg(view.upper).arg(marked)));
}

void TestEvidenceWindow::exportWritesEpisodesStatisticsAndGaps()
{
    // A gap of 20 minutes: the third sheet lists it.
    surface(*w_).cdsLog()->moveTo(100);
    surface(*w_).cdsLog()->edit();
    surface(*w_).cdsLog()->setFloat(surface(*w_).cdsLog()->fieldByName(u"Data"), dt::fromParts(2025, 11, 10, 0, 20));
    surface(*w_).cdsLog()->post();
    surface(*w_).pageGrafici()->edDataA->setDate(QDate(2025, 11, 10));
    page().refreshNow();
    // The user's view: door openings only, longest first.
    page().cbTipoEpisodio->setCurrentIndex(page().cbTipoEpisodio->findData(int(EpisodeKind::DoorB)));
    page().cxGridEpisodiView->setSort(page().cxGridEpisodiView->columnByField(u"Durata"), views::SortOrder::Descending);

    surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageEpisodi());
    const QString path = work_.filePath(QStringLiteral("episodi.xlsx"));
    scope_->prompts.answerFile(path);
    surface(*w_).dxBarExportExcel()->click();
    QVERIFY(scope_->prompts.errors().isEmpty());
    const auto sheets = test::readXlsx(path);
    QCOMPARE(sheets.size(), 4);
    const std::vector<views::XlsxSheet> expected = page().exportSheets();
    QCOMPARE(sheets[0].name, QStringLiteral("episodi"));
    QCOMPARE(sheets[1].name, QStringLiteral("Statistiche"));
    QCOMPARE(sheets[2].name, QStringLiteral("Buchi"));
    QCOMPARE(sheets[3].name, QStringLiteral("Info"));
    QCOMPARE(test::cellValues(sheets[0].rows), test::expectedCells(expected[0].grid));
    QCOMPARE(test::cellValues(sheets[2].rows), test::expectedCells(expected[2].grid));
    // The writer keeps 16 significant digits: means and MKT come back within that.
    const QJsonArray stats = test::cellValues(sheets[1].rows), want = test::expectedCells(expected[1].grid);
    QCOMPARE(stats.size(), want.size());
    for (qsizetype r = 0; r < stats.size(); ++r) {
        QCOMPARE(stats[r].toArray().size(), want[r].toArray().size());
        for (qsizetype c = 0; c < stats[r].toArray().size(); ++c) {
            const QJsonValue got = stats[r].toArray()[c], exp = want[r].toArray()[c];
            if (exp.isDouble())
                QVERIFY(std::fabs(got.toDouble() - exp.toDouble()) <= 1e-14 * std::fabs(exp.toDouble()));
            else QCOMPARE(got, exp);
        }
    }
    // As shown: four door_B rows, longest first; durations are time values shown as on screen.
    QCOMPARE(sheets[0].rows.size(), 5);
    QCOMPARE(sheets[0].header().mid(0, 4), QStringList({"Tipo", "Inizio", "Fine", "Durata"}));
    const QJsonObject longest = sheets[0].rows[1].toArray()[3].toObject();
    QCOMPARE(longest["v"].toDouble(), 150.0);
    QCOMPARE(longest["fmt"].toString(), QStringLiteral("[h]:mm:ss"));
    const QJsonObject mkt = sheets[1].rows[1].toArray()[7].toObject();
    QCOMPARE(mkt["t"].toString(), QStringLiteral("n"));
    QCOMPARE(mkt["fmt"].toString(), QStringLiteral("0.00"));
    QCOMPARE(sheets[2].rows.size(), 2);
    QCOMPARE(sheets[2].rows[1].toArray()[2].toObject()["v"].toDouble(), double(page().evidence().longestGapS));
}

void TestEvidenceWindow::exportsEndWithInfo_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("sheets");
    QTest::addColumn<QString>("lingua");
    QTest::newRow("Dati") << "pageDati" << QStringList{"dati", "Info"} << "IT";
    QTest::newRow("Minimo / Massimo") << "pageMinimoMassimo" << QStringList{"dati", "Info"} << "IT";
    QTest::newRow("Episodi") << "pageEpisodi" << QStringList{"dati", "Statistiche", "Buchi", "Info"} << "IT";
    QTest::newRow("Episodi, English") << "pageEpisodi" << QStringList{"dati", "Statistiche", "Buchi", "Info"} << "EN";
}

// Every workbook ends with what its rows were taken from and judged by, as the window holds it.
void TestEvidenceWindow::exportsEndWithInfo()
{
    QFETCH(QString, page);
    QFETCH(QStringList, sheets);
    QFETCH(QString, lingua);
    if (lingua != u"IT") {
        surface(*w_).pageDati()->cbLingua->setCurrentIndex(surface(*w_).pageDati()->cbLingua->findData(lingua));
        emit surface(*w_).pageDati()->cbLingua->activated(surface(*w_).pageDati()->cbLingua->currentIndex());
    }
    const auto tr = [&](const char *it, const char *en) { return QString::fromUtf8(lingua == u"IT" ? it : en); };
    surface(*w_).pageGrafici()->edDataDa->setDate(QDate(2025, 11, 9));
    surface(*w_).pageGrafici()->edDataA->setDate(QDate(2025, 11, 10));
    this->page().edRitardoAllarme->setValue(15);
    surface(*w_).PageControl1()->setCurrentWidget(w_->findChild<QWidget *>(page));
    const QString path = work_.filePath(QStringLiteral("dati.xlsx"));
    scope_->prompts.answerFile(path);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    surface(*w_).dxBarExportExcel()->click();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QVERIFY(scope_->prompts.errors().isEmpty());

    const auto got = test::readXlsx(path);
    QStringList names;
    for (const auto &sh : got) names << sh.name;
    QCOMPARE(names, sheets);
    const test::Sheet &info = got.last();
    const cabinet::Cabinet &c = *surface(*w_).cabinet();
    QVERIFY(c.productCode() && !c.productCode()->isEmpty());
    QCOMPARE(test::infoValue(info, "Product Code").toString(), *c.productCode());
    QCOMPARE(test::infoValue(info, tr("Cartella", "Folder")).toString(),
             QDir::toNativeSeparators(work_.filePath(QStringLiteral("logs"))));
    QList<std::pair<QString, double>> files, want;
    for (const QJsonArray &f : test::infoCells(info).value(QStringLiteral("File")))
        files.push_back({f[0].toObject()["v"].toString(), f[1].toObject()["v"].toDouble()});
    for (const cabinet::CabinetFile &f : c.files()) want.push_back({f.name, double(f.readings)});
    QVERIFY(!want.isEmpty());
    QCOMPARE(files, want);
    QCOMPARE(test::infoValue(info, "Intervallo").toString(),
             dt::formatDmySlash(dt::fromParts(2025, 11, 9)) + " - " + dt::formatDmySlash(dt::fromParts(2025, 11, 10)));
    QCOMPARE(test::infoValue(info, "Limiti").toString(), tr("Limiti del controllore", "Controller limits"));
    QCOMPARE(test::infoValue(info, "Ritardo allarme (s)").toDouble(), 900.0);
    QCOMPARE(test::infoValue(info, "Modo del ritardo").toString(), QStringLiteral("single"));
    QCOMPARE(test::infoValue(info, "Soglia dei buchi (s)").toDouble(), 300.0);
    const QDateTime stamp = QDateTime::fromString(test::infoValue(info, "Generato il").toString(), Qt::ISODate);
    QVERIFY(before <= stamp && stamp <= after);
    QCOMPARE(test::infoValue(info, "Programma").toString(), QStringLiteral("Glacelog"));
    QCOMPARE(test::infoValue(info, "Versione").toString(), QStringLiteral("6.1"));
}

void TestEvidenceWindow::warnsOfTimeOrderAndImplausibleValues()
{
    QVERIFY(page().lbAvvisi->isHidden()); // the demo's readings are clean
    test::LogFolder folder;
    const double t0 = test::at(2024, 1, 10, 0);
    folder.write(QStringLiteral("logdb1.db"),
                 {test::Row{t0, {{"s1", 4.0}}, false}, test::Row{t0 + 60 / 86400.0, {{"s1", -300.0}}, false},
                  test::Row{t0 + 60 / 86400.0, {{"s1", 4.0}}, false}});
    scope_->prompts.answerFile(folder.file(QStringLiteral("logdb1.db")));
    surface(*w_).dxCaricaLetture()->click();
    QVERIFY(scope_->prompts.errors().isEmpty());
    QCoreApplication::processEvents();
    QVERIFY(!page().lbAvvisi->isHidden());
    const QString text = page().lbAvvisi->text();
    QVERIFY2(text.contains(QStringLiteral("1 letture con la stessa ora di un'altra")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("VANO A: 1 letture non plausibili (fuori da -100..+150 °C), la prima il "
                                          "10/01/2024 00:01:00")),
             qPrintable(text));
    QCOMPARE(page().evidence().a.readings, 2);
    const int f = page().cdsStatistiche()->fieldByName(u"Non_Plausibili");
    QCOMPARE(page().cdsStatistiche()->intAt(page().cdsStatistiche()->rowAt(0), f), 1);
}

void TestEvidenceWindow::alarmProfilesFromGestioneDatabase()
{
    QComboBox *box = page().cbProfiloAllarme;
    QCOMPARE(box->count(), 1); // the demo's table is there, and empty
    QCOMPARE(box->itemText(0), QStringLiteral("Limiti del controllore"));
    const int before = page().cxGridEpisodiView->rowCount();

    // The manager writes a profile in its grid (a comma for the decimals, as typed in Italy).
    refdb::RefTableModel &tb = surface(*w_).tbProfili();
    surface(*w_).pageDatabase()->btnAproTabellaProfili->click();
    QVERIFY(tb.active());
    const int row = tb.appendRow();
    const auto set = [&](const char *column, const QVariant &v) {
        QVERIFY(tb.setData(tb.index(row, tb.columnOf(QString::fromLatin1(column))), v));
    };
    set("Nome", QStringLiteral("Farmaci"));
    set("Min_A", QStringLiteral("2"));
    set("Max_A", QStringLiteral("5,5"));
    set("Avviso_Max_A", QStringLiteral("5"));
    set("Ritardo_A", QStringLiteral("600"));
    set("Modo_Ritardo_A", QStringLiteral("cumulative"));
    tb.post();
    QVERIFY(scope_->prompts.errors().isEmpty());
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(1), QStringLiteral("Farmaci"));
    // A mode the evidence does not know is refused as it is typed.
    QVERIFY(!tb.setData(tb.index(row, tb.columnOf(QStringLiteral("Modo_Ritardo_A"))), QStringLiteral("sometimes")));
    QCOMPARE(scope_->prompts.errors().size(), 1);
    scope_->prompts.clear();

    // Chosen on "Episodi": the page, and the cabinet the report reads, judge by it.
    box->setCurrentIndex(1);
    const EvidenceOptions &o = page().evidence().options;
    QCOMPARE(o.profile, QStringLiteral("Farmaci"));
    QCOMPARE(o.a.limits, std::optional(TemperatureRange{2.0, 5.5}));
    QCOMPARE(o.a.delayMode, std::optional(DelayMode::Cumulative));
    QCOMPARE(surface(*w_).cabinet()->evidenceOptions().a.limits, o.a.limits);
    QCOMPARE(surface(*w_).cabinet()->evidenceOptions().profile, QStringLiteral("Farmaci"));
    const Evidence expected = computeEvidence(*surface(*w_).cdsLog(), o);
    QCOMPARE(page().cxGridEpisodiView->rowCount(), int(expected.episodes.size()));
    QVERIFY(page().cxGridEpisodiView->rowCount() > before); // the demo's A cycles around +4: 5.5 is often passed
    QVERIFY(rowOfKind(*page().cxGridEpisodiView, EpisodeKind::WarnHighA) >= 0);
    QCOMPARE(shown(*page().cxGridEpisodiView, rowOfKind(*page().cxGridEpisodiView, EpisodeKind::WarnHighA), "Allarme"),
             QStringLiteral("no"));

    // The workbook says what it judged by: the profile's name, each compartment's mode.
    surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageEpisodi());
    const QString path = work_.filePath(QStringLiteral("profilo.xlsx"));
    scope_->prompts.answerFile(path);
    surface(*w_).dxBarExportExcel()->click();
    QVERIFY(scope_->prompts.errors().isEmpty());
    const test::Sheet &info = test::readXlsx(path).last();
    QCOMPARE(test::infoValue(info, "Limiti").toString(), QStringLiteral("Farmaci"));
    QCOMPARE(test::infoValue(info, "Modo del ritardo").toString(), QStringLiteral("VANO A cumulative, VANO B single"));
    scope_->prompts.clear();

    // An edit of the profile chosen reaches the page.
    set("Max_A", 6.5);
    tb.post();
    QCoreApplication::processEvents();
    QCOMPARE(page().evidence().options.a.limits, std::optional(TemperatureRange{2.0, 6.5}));
    QCOMPARE(box->currentIndex(), 1);

    // A profile the file holds but that cannot be used is refused when chosen.
    surface(*w_).SQLConnection().exec(
        QStringLiteral("insert into profili_allarme (Nome, Min_A, Max_A) values ('Rovescio', 8, 2)"));
    surface(*w_).pageDatabase()->btnAproTabellaProfili->click(); // closed: the list is read again
    QCOMPARE(box->count(), 3);
    box->setCurrentIndex(2);
    QCOMPARE(scope_->prompts.errors().size(), 1);
    QVERIFY2(scope_->prompts.errors().first().contains(u"Rovescio"), qPrintable(scope_->prompts.errors().first()));
    QCOMPARE(box->currentIndex(), 1);
    QCOMPARE(page().evidence().options.profile, QStringLiteral("Farmaci"));
    scope_->prompts.clear();

    // The profile deleted: back to the controller's limits.
    surface(*w_).pageDatabase()->btnAproTabellaProfili->click();
    scope_->prompts.answerQuestion(true);
    refdb::deleteAfterQuestion(&tb, 0);
    QCoreApplication::processEvents();
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(page().evidence().options.profile, QString());
    QVERIFY(!page().evidence().options.a.limits);
    QVERIFY(!surface(*w_).cabinet()->evidenceOptions().a.limits);
    QCOMPARE(page().cxGridEpisodiView->rowCount(), before);

    // Its first item goes through the dictionary in the language shown.
    surface(*w_).SQLConnection().exec(
        QStringLiteral("insert into traduzioni (Lingua, Italiano, Desc_Lingua) values ('EN', 'Limiti del controllore', "
                       "'Controller limits')"));
    surface(*w_).pageDati()->cbLingua->setCurrentIndex(
        surface(*w_).pageDati()->cbLingua->findData(QStringLiteral("EN")));
    emit surface(*w_).pageDati()->cbLingua->activated(surface(*w_).pageDati()->cbLingua->currentIndex());
    QCOMPARE(box->itemText(0), QStringLiteral("Controller limits"));
    QCOMPARE(box->itemText(1), QStringLiteral("Rovescio")); // a name is never translated
}

QTEST_MAIN(TestEvidenceWindow)
#include "test_evidence_window.moc"
