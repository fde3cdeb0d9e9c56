// The page "Grafici" of the main window: series check boxes, the
// compartment-B selection, "Creo Grafico", "No Zoom" and "Salva Grafico".
#include "ChartExport.h"
#include "ChartPlot.h"
#include "ChartSeries.h"
#include "ChartTable.h"
#include "FMainTestSurface.h"
#include "RowDateTicker.h"
#include "LogFixture.h"
#include "ExcursionLayer.h"
#include "GapLayer.h"
#include "LaneGraph.h"
#include "TestSupport.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <sys/stat.h>

using namespace gl;

namespace {
// The first reading of every filled log falls on this midnight. Dates here are doubles counted in
// days, so D + 1 is the next midnight and 30.0 / 86400.0 is half a minute.
const double D = dt::fromParts(2020, 7, 11);

// Walks the series numbers upwards, so the result is sorted. The literal lists it is compared with
// must be in ascending order too, because QList equality depends on order.
QList<int> activeSeries(const chart::ChartPlot &p)
{
    QList<int> out;
    for (int i = 0; i < chart::kSeriesCount; ++i)
        if (p.isActive(i)) out << i;
    return out;
}

// Returns the states in the order of chart::chartCheckBoxes(), so index i here belongs to entry i
// of that table. Tests use it as a snapshot to prove that an action left the boxes alone, or to
// predict which ones it changes.
QList<bool> boxStates(TFRM_Main &w)
{
    QList<bool> out;
    // The table's name is the box's objectName. The result of findChild is used directly, so every
    // entry in the table needs a check box of that name in the window.
    for (const chart::CheckBoxDef &d : chart::chartCheckBoxes())
        out << w.findChild<QCheckBox *>(QLatin1String(d.name))->isChecked();
    return out;
}
} // namespace

class TestChartWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void drawnPointsOfALongSeries();
    void startState();
    void checkBoxesInTheirGroups();
    void seriesSwitch_data();
    void seriesSwitch();
    void compartmentBSelection();
    void creoGraficoFillsTableTitleAndChart();
    void switchingOnAfterReloadShowsTheDataAtOnce();
    void markersAndGaps();
    void dateLabelsOnWholeRows();
    void noZoomAfterZoomReturnsTheFullRange();
    void noZoomUnzoomedChangesNothing();
    void saveProposesTheNameAndWritesAJpeg();
    void savedPictureSaysWhatItShows();
    void saveCancelledWritesNothing();
    void saveToUnwritablePlaceReportsAndChangesNothing();
    void saveWritesTheFormatTheNameSays();
    void saveRefusesALinkInASharedFolder();
    void axesAndLegend();
    void stateLanes();
    void gapBands();
    void excursionsShaded();
    void readoutUnderThePointer();
    void readoutOnAnExcursionBand();
    void clickMovesTheGridCursorDoubleClickShowsDati();
    void logCursorIsMarked();
    void scrollAndWheelStopAtTheReadings();
    void rectangleZoomOnBothAxes();
    void queuedInputCostsOneReplot();
    void reversedRangeRefusedAndEmptyRangeSaysSo();
    void dateEditors();
    void episodeChartedWithAMargin();

private:
    void fillLog(int days);   // 2880 readings a day, 30 s apart, from D
    void chartDays(int days); // fillLog, then "Creo Grafico" over them
    void moveTo(const QPoint &p, Qt::MouseButtons buttons = Qt::NoButton);
    // Members are destroyed in reverse order of declaration, so even without cleanup() the window
    // would go before its folder, and the folder before the prompt script.
    std::unique_ptr<test::PromptsScope> prompts_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TFRM_Main> w_;
};

void TestChartWindow::init()
{
    // Set up before the window exists, so that anything asked or reported while it is being built
    // already meets the script.
    prompts_ = std::make_unique<test::PromptsScope>();
    dir_ = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(dir_->path()); // the window opens its reference database here
    w_ = std::make_unique<TFRM_Main>();
    w_->resize(1100, 700);
    w_->show();
    surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageGrafici());
    // Pixel positions, mouse events and replots in the tests need a plot that has been laid out at
    // its real size, so the test starts only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    // Drops whatever was recorded during start-up. The tests can then require an empty error list,
    // or exactly one error, and mean only their own actions.
    prompts_->prompts.clear();
}

void TestChartWindow::cleanup()
{
    // The window goes first, since it works with files in the temporary folder and may still
    // prompt while closing.
    w_.reset();
    // Leaves the temporary folder before it is deleted. Some platforms refuse to remove a
    // directory that is the current one of a running process.
    QDir::setCurrent(QDir::tempPath());
    dir_.reset();
    prompts_.reset();
}

// Fills the log with a pattern whose counts can be worked out by hand. S1 climbs from -18 to
// -17.01 and restarts every 100 readings, the door is open at readings 0, 500, 1000 and so on, and
// the limits are constant. Expected values all over this class are derived from this pattern, so
// changing a field here changes them as well.
void TestChartWindow::fillLog(int days)
{
    MemTable &log = *surface(*w_).cdsLog();
    // Holds back the attached controls while thousands of rows are appended. It must be paired
    // with enableControls() after the loop.
    log.disableControls();
    for (int i = 0; i < days * 2880; ++i) {
        // Computed from i each time and not summed up, so rounding does not build up and reading
        // 2880 falls exactly on D + 1. The tests that expect a reading precisely at midnight
        // depend on this.
        const double t = D + i * 30.0 / 86400.0;
        test::addReading(log, t,
                         {{"s1", -18 + (i % 100) * 0.01},
                          {"high_temp_lim", -15.0},
                          {"low_temp_lim", -22.0},
                          {"door", i % 500 == 0 ? 1 : 0},
                          {"assenza_rete", (i / 1000) % 2},
                          {"address_B", i < 2880 ? "02" : ""},
                          {"s1_B", 3.0}});
    }
    log.enableControls();
}

void TestChartWindow::chartDays(int days)
{
    fillLog(days);
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D + days - 1));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    surface(*w_).pageGrafici()->Grafico->replot();
}

void TestChartWindow::moveTo(const QPoint &p, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(p), surface(*w_).pageGrafici()->Grafico->mapToGlobal(QPointF(p)),
                     Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(surface(*w_).pageGrafici()->Grafico, &move);
}

void TestChartWindow::startState()
{
    QCOMPARE(activeSeries(*surface(*w_).pageGrafici()->chartPlot), (QList<int>{0, 10, 11}));
    for (const chart::CheckBoxDef &d : chart::chartCheckBoxes())
        QCOMPARE(w_->findChild<QCheckBox *>(QLatin1String(d.name))->isChecked(),
                 surface(*w_).pageGrafici()->chartPlot->isActive(d.series));
    QCOMPARE(surface(*w_).cdsGrafico()->recordCount(), 0);
    QCOMPARE(surface(*w_).pageGrafici()->titleText(), QString());
    // Titles in list order; the legend keeps its four fixed texts.
    QCOMPARE(surface(*w_).pageGrafici()->seriesTitles().value(3), QStringLiteral("Blackout_A"));
    QCOMPARE(surface(*w_).pageGrafici()->seriesTitles().value(24), QStringLiteral("Door"));
    surface(*w_).pageGrafici()->setSeriesTitle(3, QStringLiteral("Apagón_A"));
    surface(*w_).pageGrafici()->setSeriesTitle(4, QStringLiteral("TS1 es"));
    QCOMPARE(surface(*w_).pageGrafici()->seriesTitles().value(3), QStringLiteral("Apagón_A"));
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->legendText(3), QStringLiteral("BlackOUT"));
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->legendText(4), QStringLiteral("TS1 es"));
}

void TestChartWindow::checkBoxesInTheirGroups()
{
    const QHash<QString, QGroupBox *> groups = {{" Vano A ", surface(*w_).pageGrafici()->gbGraficoVanoA},
                                                {" Vano B ", surface(*w_).pageGrafici()->gbGraficoVanoB},
                                                {"Monitor", surface(*w_).pageGrafici()->gbGraficoMonitor}};
    for (auto it = groups.begin(); it != groups.end(); ++it) QCOMPARE(it.value()->title(), it.key());
    // Vano A above Vano B above Monitor.
    QVERIFY(surface(*w_).pageGrafici()->gbGraficoVanoA->y() < surface(*w_).pageGrafici()->gbGraficoVanoB->y());
    QVERIFY(surface(*w_).pageGrafici()->gbGraficoVanoB->y() < surface(*w_).pageGrafici()->gbGraficoMonitor->y());
    QCOMPARE(surface(*w_).pageGrafici()->chartBox("chDoor")->parentWidget(),
             surface(*w_).pageGrafici()->gbGraficoVanoA);
    QCOMPARE(surface(*w_).pageGrafici()->chartBox("chDoorB")->parentWidget(),
             surface(*w_).pageGrafici()->gbGraficoVanoB);
    QCOMPARE(surface(*w_).pageGrafici()->chartBox("chEventi_monitor")->parentWidget(),
             surface(*w_).pageGrafici()->gbGraficoMonitor);
    // Left column: S1 above Door; right column to the right of it.
    QVERIFY(surface(*w_).pageGrafici()->chartBox("chS1")->y() < surface(*w_).pageGrafici()->chartBox("chDoor")->y());
    QCOMPARE(surface(*w_).pageGrafici()->chartBox("chS1")->x(), surface(*w_).pageGrafici()->chartBox("chDoor")->x());
    QVERIFY(surface(*w_).pageGrafici()->chartBox("chSetPoint")->x() >
            surface(*w_).pageGrafici()->chartBox("chS1")->x());
    QCOMPARE(surface(*w_).pageGrafici()->chartBox("chSetPoint")->y(),
             surface(*w_).pageGrafici()->chartBox("chS1")->y());
    QCOMPARE(surface(*w_).pageGrafici()->chartBox("chLowTempLim")->text(), QStringLiteral("Low Temp Lim"));
}

// Each row starts from the active set {0, 10, 11}. A box that was off adds its number, one that
// was on removes it, and the list stays sorted as activeSeries() returns it. The numbers do not
// follow the compartments: Door of Vano A is 24, Door of Vano B is 23.
void TestChartWindow::seriesSwitch_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QList<int>>("activeAfterToggle");
    QTest::newRow("unchecking S1 hides series 0 only") << "chS1" << QList<int>{10, 11};
    QTest::newRow("Door of Vano A is series 24") << "chDoor" << QList<int>{0, 10, 11, 24};
    QTest::newRow("Door of Vano B is series 23") << "chDoorB" << QList<int>{0, 10, 11, 23};
    QTest::newRow("S3 is series 2") << "chS3" << QList<int>{0, 2, 10, 11};
    QTest::newRow("Blackout is series 3") << "chBlackout" << QList<int>{0, 3, 10, 11};
    QTest::newRow("RH is 9, after Tensione's 8") << "chRH" << QList<int>{0, 9, 10, 11};
    QTest::newRow("RH B is series 18") << "chRHB" << QList<int>{0, 10, 11, 18};
    QTest::newRow("Eventi B is series 22") << "chEventiB" << QList<int>{0, 10, 11, 22};
    QTest::newRow("High Temp Lim B is 19") << "chHighTempLimB" << QList<int>{0, 10, 11, 19};
    QTest::newRow("Eventi Monitor is 25") << "chEventi_monitor" << QList<int>{0, 10, 11, 25};
    QTest::newRow("Tensione Batt. is 26") << "chTensione_batt" << QList<int>{0, 10, 11, 26};
    QTest::newRow("unchecking Low Temp Lim hides 11") << "chLowTempLim" << QList<int>{0, 10};
}

void TestChartWindow::seriesSwitch()
{
    QFETCH(QString, box);
    QFETCH(QList<int>, activeAfterToggle);
    auto *b = w_->findChild<QCheckBox *>(box);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2)); // as the user does
    QCOMPARE(activeSeries(*surface(*w_).pageGrafici()->chartPlot), activeAfterToggle);
    b->toggle(); // and back, by code: the handler runs as well
    QCOMPARE(activeSeries(*surface(*w_).pageGrafici()->chartPlot), (QList<int>{0, 10, 11}));
    QVERIFY(prompts_->prompts.errors().isEmpty());
}

void TestChartWindow::compartmentBSelection()
{
    // One of the four already checked, one other B box checked, one A box unchecked.
    surface(*w_).pageGrafici()->chartBox("chSetPointB")->setChecked(true);
    surface(*w_).pageGrafici()->chartBox("chWattB")->setChecked(true);
    surface(*w_).pageGrafici()->chartBox("chS1")->setChecked(false);
    QList<bool> expected = boxStates(*w_);
    for (const char *n : {"chS1B", "chSetPointB", "chHighTempLimB", "chLowTempLimB"}) {
        const auto &boxes = chart::chartCheckBoxes();
        const auto it =
            std::find_if(boxes.begin(), boxes.end(), [&](const auto &d) { return qstrcmp(d.name, n) == 0; });
        expected[int(it - boxes.begin())] = true;
    }
    surface(*w_).VisualizzaDatiVanoB(false); // the grids' caller, with either argument
    QCOMPARE(boxStates(*w_), expected);
    QCOMPARE(activeSeries(*surface(*w_).pageGrafici()->chartPlot), (QList<int>{10, 11, 13, 16, 17, 19, 20}));
}

void TestChartWindow::creoGraficoFillsTableTitleAndChart()
{
    fillLog(3);
    surface(*w_).pageDati()->lbProductCodeLetto->setText(QStringLiteral("GL-900"));
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D + 1));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D + 1));
    // The hourglass shows while the table is built, the normal cursor after.
    QList<int> shapes;
    const auto watch = connect(surface(*w_).cdsGrafico().get(), &MemTable::dataReset, this, [&] {
        shapes << (QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1);
    });
    QTest::mouseClick(surface(*w_).pageGrafici()->btnCalcoloCDSperGrafico, Qt::LeftButton);
    QVERIFY(prompts_->prompts.errors().isEmpty());
    disconnect(watch);
    QCOMPARE(shapes, QList<int>{int(Qt::WaitCursor)}); // one refresh, when the copy is done
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // Day 2 whole plus the first reading of day 3, at exactly 24 h.
    QCOMPARE(surface(*w_).cdsGrafico()->recordCount(), 2881);
    const QString day = dt::formatDmySlash(D + 1);
    QCOMPARE(surface(*w_).pageGrafici()->titleText(), QStringLiteral("GL-900\n") + day + QStringLiteral(" - ") + day);
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->loadedPoints(0), 2881);
    // The log's cursor stands on the first reading after the bound.
    QCOMPARE(surface(*w_).cdsLog()->recNo(), 2 * 2880 + 1);
    // The reading axis spans the table.
    QCOMPARE(surface(*w_).pageGrafici()->Grafico->xAxis->range(), QCPRange(0, 2880));
}

void TestChartWindow::switchingOnAfterReloadShowsTheDataAtOnce()
{
    fillLog(1);
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    const int rows = surface(*w_).cdsGrafico()->recordCount();
    QCOMPARE(rows, 2880);
    surface(*w_).pageGrafici()->chartBox("chS1B")->setChecked(true);
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->loadedPoints(13), rows);
    surface(*w_).pageGrafici()->chartBox("chBlackout")->setChecked(true);
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->loadedPoints(3), rows); // blackout: every reading, 0 or 1
    // Switched off and rebuilt: on again shows the new table.
    surface(*w_).pageGrafici()->chartBox("chS1B")->setChecked(false);
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D + 1));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D + 1));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    QCOMPARE(surface(*w_).cdsGrafico()->recordCount(), 0); // the day after the last reading
    surface(*w_).pageGrafici()->chartBox("chS1B")->setChecked(true);
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->loadedPoints(13), 0);
}

void TestChartWindow::markersAndGaps()
{
    fillLog(2);
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D + 1));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    surface(*w_).pageGrafici()->chartBox("chDoor")->setChecked(true);
    surface(*w_).pageGrafici()->chartBox("chS1B")->setChecked(true);
    // Door marks: only where a door was open, each at height 1.
    QCPGraph *door = surface(*w_).pageGrafici()->chartPlot->graph(24);
    QCOMPARE(door->dataCount(), (2 * 2880 + 499) / 500);
    for (auto it = door->data()->constBegin(); it != door->data()->constEnd(); ++it) QCOMPARE(it->value, 1.0);
    QCOMPARE(door->lineStyle(), QCPGraph::lsNone);
    // S1 B exists for day 1 only: its line stops there, with one gap point for the rest.
    QCPGraph *s1b = surface(*w_).pageGrafici()->chartPlot->graph(13);
    QCOMPARE(s1b->dataCount(), 2880 + 1);
    QVERIFY(std::isnan((s1b->data()->constEnd() - 1)->value));
    QCOMPARE((s1b->data()->constEnd() - 1)->key, 2880.0);
    // The value axis covers the active series (door marks at 1, limits at -22 and -15).
    const QCPRange y = surface(*w_).pageGrafici()->Grafico->yAxis->range();
    QVERIFY(y.contains(1.0) && y.contains(-22.0) && y.contains(3.0));
}

void TestChartWindow::dateLabelsOnWholeRows()
{
    fillLog(1);
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    auto ticker = surface(*w_).pageGrafici()->Grafico->xAxis->ticker().dynamicCast<chart::RowDateTicker>();
    QVERIFY(ticker);
    QCOMPARE(ticker->labelFor(120), dt::formatShortDateTime(D + 120 * 30.0 / 86400.0));
    QCOMPARE(ticker->labelFor(120.5), QString());
    QCOMPARE(ticker->labelFor(-1), QString());
    QCOMPARE(ticker->labelFor(2880), QString());
    // The drawn axis carries labels of that form.
    surface(*w_).pageGrafici()->Grafico->replot();
    const QVector<QString> labels = surface(*w_).pageGrafici()->Grafico->xAxis->tickVectorLabels();
    QVERIFY(!labels.isEmpty());
    // Date above time, so neighbouring labels do not run together.
    for (const QString &l : labels)
        QVERIFY2(l.isEmpty() || (l.contains(QLatin1Char(':')) && l.count(QLatin1Char('\n')) == 1), qPrintable(l));
    // A day of readings 30 s apart gets ticks on whole hours (120 readings), from midnight.
    for (double tick : surface(*w_).pageGrafici()->Grafico->xAxis->tickVector())
        QVERIFY2(std::fmod(tick, 120.0) == 0.0, qPrintable(QString::number(tick)));
}

void TestChartWindow::noZoomAfterZoomReturnsTheFullRange()
{
    fillLog(2);
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D + 1));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    surface(*w_).pageGrafici()->Grafico->replot();
    const QCPRange fullX = surface(*w_).pageGrafici()->Grafico->xAxis->range(),
                   fullY = surface(*w_).pageGrafici()->Grafico->yAxis->range();

    // A rubber band dragged over the middle of the plot.
    const QRect r = surface(*w_).pageGrafici()->Grafico->axisRect()->rect();
    const QPoint from(r.left() + r.width() / 3, r.top() + 10), to(r.left() + r.width() / 2, r.bottom() - 10);
    QTest::mousePress(surface(*w_).pageGrafici()->Grafico, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), surface(*w_).pageGrafici()->Grafico->mapToGlobal(QPointF(to)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface(*w_).pageGrafici()->Grafico, &move);
    QTest::mouseRelease(surface(*w_).pageGrafici()->Grafico, Qt::LeftButton, {}, to);
    const QCPRange zoomed = surface(*w_).pageGrafici()->Grafico->xAxis->range();
    QVERIFY2(zoomed.size() < fullX.size() / 3, qPrintable(QString::number(zoomed.size())));
    QVERIFY(zoomed.lower > fullX.lower);

    // Dragging with the right button scrolls.
    const QPoint mid = r.center();
    QTest::mousePress(surface(*w_).pageGrafici()->Grafico, Qt::RightButton, {}, mid);
    QMouseEvent drag(QEvent::MouseMove, QPointF(mid + QPoint(50, 0)),
                     surface(*w_).pageGrafici()->Grafico->mapToGlobal(QPointF(mid)), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QApplication::sendEvent(surface(*w_).pageGrafici()->Grafico, &drag);
    QTest::mouseRelease(surface(*w_).pageGrafici()->Grafico, Qt::RightButton, {}, mid + QPoint(50, 0));
    const QCPRange scrolled = surface(*w_).pageGrafici()->Grafico->xAxis->range();
    QVERIFY(scrolled.lower < zoomed.lower);
    QVERIFY(qAbs(scrolled.size() - zoomed.size()) < 1e-6);

    QTest::mouseClick(surface(*w_).pageGrafici()->btnNoZoom, Qt::LeftButton);
    QCOMPARE(surface(*w_).pageGrafici()->Grafico->xAxis->range(), fullX);
    QCOMPARE(surface(*w_).pageGrafici()->Grafico->yAxis->range(), fullY);
    QCOMPARE(activeSeries(*surface(*w_).pageGrafici()->chartPlot), (QList<int>{0, 10, 11}));
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->loadedPoints(0), 2 * 2880);
}

void TestChartWindow::noZoomUnzoomedChangesNothing()
{
    fillLog(1);
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    const QCPRange x = surface(*w_).pageGrafici()->Grafico->xAxis->range(),
                   y = surface(*w_).pageGrafici()->Grafico->yAxis->range();
    surface(*w_).btnNoZoomClick();
    QCOMPARE(surface(*w_).pageGrafici()->Grafico->xAxis->range(), x);
    QCOMPARE(surface(*w_).pageGrafici()->Grafico->yAxis->range(), y);
}

void TestChartWindow::saveProposesTheNameAndWritesAJpeg()
{
    fillLog(1);
    surface(*w_).pageGrafici()->edDataDa->setDate(QDate(2020, 7, 11));
    surface(*w_).pageGrafici()->edDataA->setDate(QDate(2020, 7, 14));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    const QString typed = dir_->filePath(QStringLiteral("grafico")); // no extension
    prompts_->prompts.answerFile(typed);
    QTest::mouseClick(surface(*w_).pageGrafici()->btnSalvaGrafico, Qt::LeftButton);
    QVERIFY2(prompts_->prompts.errors().isEmpty(), qPrintable(prompts_->prompts.errors().join(';')));

    const auto asked = prompts_->prompts.askedOf(ScriptedPrompts::Kind::SaveFile);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].file.proposedName, QStringLiteral("Export grafico 11-07-2020 al 14-07-2020.jpg"));
    QCOMPARE(asked[0].file.defaultExt, QStringLiteral("jpg"));
    QCOMPARE(asked[0].file.filter, QStringLiteral("Image |*.jpg"));
    QVERIFY(asked[0].file.overwritePrompt);

    QImageReader reader(typed + QStringLiteral(".jpg"));
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage img = reader.read();
    QVERIFY(!img.isNull());
    const QSize widget = surface(*w_).pageGrafici()->Grafico->size();
    QVERIFY(widget.width() < chart::kMinImageWidth); // drawn larger, keeping its shape, a footer below
    QCOMPARE(img.width(), chart::kMinImageWidth);
    QVERIFY(img.height() > widget.height() * chart::kMinImageWidth / widget.width());
    // Not blank: the series and axes are drawn; the corner is white background.
    const QColor corner = img.pixelColor(1, 1);
    QVERIFY(corner.red() > 240 && corner.green() > 240 && corner.blue() > 240);
    int dark = 0;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            if (qGray(img.pixel(x, y)) < 128) ++dark;
    QVERIFY(dark > 100);

    // An empty chart still gives a picture of the same size.
    surface(*w_).cdsGrafico()->empty();
    surface(*w_).pageGrafici()->reload();
    prompts_->prompts.answerFile(dir_->filePath(QStringLiteral("vuoto.jpg")));
    surface(*w_).btnSalvaGraficoClick();
    QCOMPARE(QImage(dir_->filePath(QStringLiteral("vuoto.jpg"))).size(), img.size());
}

namespace {
// The part of a picture in `r` (widget pixels) of a chart drawn `scale` times larger.
QImage partOf(const QImage &img, const QRect &r, double scale)
{
    return img.copy(QRect(QPoint(int(r.left() * scale), int(r.top() * scale)),
                          QPoint(int(r.right() * scale), int(r.bottom() * scale))));
}
int darkPixels(const QImage &img)
{
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) ++dark;
    return dark;
}
} // namespace

// The picture is titled with the stretch it shows and says whose chart and
// when underneath; the chart on screen keeps its own title.
void TestChartWindow::savedPictureSaysWhatItShows()
{
    chartDays(2);
    const QString shownTitle = surface(*w_).pageGrafici()->titleText();
    const auto save = [&](const QString &name) {
        prompts_->prompts.answerFile(dir_->filePath(name));
        surface(*w_).btnSalvaGraficoClick();
        return QImage(dir_->filePath(name));
    };
    const QImage whole = save(QStringLiteral("intero.png"));
    const QImage again = save(QStringLiteral("ancora.png"));
    surface(*w_).pageGrafici()->chartPlot->showKeyRange(1000, 2000);
    const QImage zoomed = save(QStringLiteral("zoom.png"));
    QVERIFY(prompts_->prompts.errors().isEmpty());
    QVERIFY(!whole.isNull() && !again.isNull() && !zoomed.isNull());
    QCOMPARE(surface(*w_).pageGrafici()->titleText(), shownTitle);

    const QSize widget = surface(*w_).pageGrafici()->Grafico->size();
    const double scale = double(chart::kMinImageWidth) / widget.width();
    QCOMPARE(whole.width(), chart::kMinImageWidth);
    QCOMPARE(zoomed.size(), whole.size());
    const QRect title = surface(*w_).pageGrafici()->chartPlot->titleRect();
    QVERIFY(title.height() > 0);
    // Two lines of title text drawn (product code and range), the same for the same view,
    // another for the zoomed view's own range.
    QVERIFY(darkPixels(partOf(whole, title, scale)) > 50);
    QCOMPARE(partOf(again, title, scale), partOf(whole, title, scale));
    QVERIFY(partOf(zoomed, title, scale) != partOf(whole, title, scale));
    // The footer: a strip below the chart, white but for its line of text.
    const int chartBottom = int(std::ceil(widget.height() * scale));
    QVERIFY(whole.height() > chartBottom + 10);
    const QImage footer = whole.copy(0, chartBottom, whole.width(), whole.height() - chartBottom);
    QVERIFY(darkPixels(footer) > 50);
    QVERIFY(darkPixels(footer.copy(footer.width() / 2, 0, footer.width() / 2, footer.height())) == 0);
}

// No chart is built first, so this also runs the save handler on a fresh window. The current
// directory is the temporary folder as well, so a file written under a relative name would be
// found by the same listing.
void TestChartWindow::saveCancelledWritesNothing()
{
    prompts_->prompts.cancelFile();
    surface(*w_).btnSalvaGraficoClick();
    QCOMPARE(QDir(dir_->path()).entryList({"*.jpg"}, QDir::Files), QStringList());
    QVERIFY(prompts_->prompts.errors().isEmpty());
}

void TestChartWindow::saveToUnwritablePlaceReportsAndChangesNothing()
{
    fillLog(1);
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    surface(*w_).pageGrafici()->chartBox("chDoor")->setChecked(true);
    const QList<bool> boxes = boxStates(*w_);
    const QCPRange x = surface(*w_).pageGrafici()->Grafico->xAxis->range();

    // A "folder" that is a file: nothing can be created below it.
    QFile blocker(dir_->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    prompts_->prompts.answerFile(dir_->filePath(QStringLiteral("blocker/grafico.jpg")));
    QTest::mouseClick(surface(*w_).pageGrafici()->btnSalvaGrafico, Qt::LeftButton);
    QCOMPARE(prompts_->prompts.errors().size(), 1);
    QVERIFY(prompts_->prompts.errors()[0].contains(QStringLiteral("blocker/grafico.jpg")));
    QCOMPARE(boxStates(*w_), boxes);
    QCOMPARE(surface(*w_).pageGrafici()->Grafico->xAxis->range(), x);
    QCOMPARE(surface(*w_).cdsGrafico()->recordCount(), 2880);
    QCOMPARE(QDir(dir_->path()).entryList({"*.jpg"}, QDir::Files), QStringList());
}

void TestChartWindow::saveWritesTheFormatTheNameSays()
{
    chartDays(1);
    // Each name is paired with the format expected inside the file. The upper-case ".PNG" shows
    // that the extension is matched without regard to case. Where the file system ignores case
    // too, it overwrites the first file, which does not affect the result.
    const QList<std::pair<QString, QByteArray>> cases = {
        {"grafico.png", "png"}, {"grafico.PNG", "png"}, {"grafico.jpeg", "jpeg"}, {"grafico.jpg", "jpeg"}};
    for (const auto &[name, format] : cases) {
        prompts_->prompts.answerFile(dir_->filePath(name));
        surface(*w_).btnSalvaGraficoClick();
        QImageReader reader(dir_->filePath(name));
        // Makes the reader ignore the file name and judge by the bytes. Otherwise the extension
        // would influence the answer, and a JPEG stored as ".png" would be harder to notice.
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), format);
    }
    // A name whose extension names no image format gets ".jpg".
    prompts_->prompts.answerFile(dir_->filePath(QStringLiteral("grafico.v2")));
    surface(*w_).btnSalvaGraficoClick();
    // The suffix is added behind "v2" and does not replace it, so a dot within a name survives.
    QVERIFY(QFileInfo::exists(dir_->filePath(QStringLiteral("grafico.v2.jpg"))));
    QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("grafico.v2"))));
    QVERIFY(prompts_->prompts.errors().isEmpty());
}

// In a folder everyone may write (the system's temporary folder), a link
// named like the picture may have been planted to replace a file of the user's.
void TestChartWindow::saveRefusesALinkInASharedFolder()
{
    chartDays(1);
    QTemporaryDir shared, home;
    QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
    const QString victim = home.filePath(QStringLiteral("tesi.odt"));
    QFile f(victim);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("the user's work") == 15);
    f.close();
    QVERIFY(QFile::link(victim, shared.filePath(QStringLiteral("grafico.jpg"))));
    prompts_->prompts.answerFile(shared.filePath(QStringLiteral("grafico.jpg")));
    QTest::mouseClick(surface(*w_).pageGrafici()->btnSalvaGrafico, Qt::LeftButton);
    QCOMPARE(prompts_->prompts.errors().size(), 1);
    QVERIFY2(prompts_->prompts.errors()[0].contains(QLatin1String("cartella condivisa")),
             qPrintable(prompts_->prompts.errors()[0]));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("the user's work"));
}

void TestChartWindow::axesAndLegend()
{
    chartDays(2); // compartment B on day 1 only
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->valueAxisLabel(), QStringLiteral("Temperatura (\u00B0C)"));
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->rightAxisLabel(), QString());
    surface(*w_).pageGrafici()->chartBox("chRH")->setChecked(true);
    surface(*w_).pageGrafici()->chartBox("chTensione_batt")->setChecked(true);
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->rightAxisLabel(), QStringLiteral("RH (%), Tensione Batt. (V)"));
    // RH and the battery are drawn on the right-hand axis, temperatures and limits on the left.
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->graph(9)->valueAxis(), surface(*w_).pageGrafici()->Grafico->yAxis2);
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->graph(0)->valueAxis(), surface(*w_).pageGrafici()->Grafico->yAxis);
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->graph(10)->valueAxis(), surface(*w_).pageGrafici()->Grafico->yAxis);
    // Limits as thin dashed steps.
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->graph(10)->lineStyle(), QCPGraph::lsStepLeft);
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->graph(10)->pen().style(), Qt::DashLine);
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->graph(0)->lineStyle(), QCPGraph::lsLine);
    // The legend lies outside the plot area.
    surface(*w_).pageGrafici()->Grafico->replot();
    QVERIFY(!surface(*w_).pageGrafici()->Grafico->axisRect()->rect().intersects(
        surface(*w_).pageGrafici()->Grafico->legend->outerRect()));
    QCOMPARE(surface(*w_).pageGrafici()->Grafico->axisRect()->insetLayout()->elementCount(), 0);
    // Compartment B present: its series are in the legend...
    surface(*w_).pageGrafici()->chartBox("chS1B")->setChecked(true);
    QVERIFY(surface(*w_).pageGrafici()->chartPlot->inLegend(13));
    // ...and not when the charted readings have none (day 2 only), though still active.
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D + 1));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    QVERIFY(surface(*w_).pageGrafici()->chartPlot->isActive(13));
    QVERIFY(!surface(*w_).pageGrafici()->chartPlot->inLegend(13));
    QList<QCPAbstractPlottable *> inLegend;
    for (int i = 0; i < surface(*w_).pageGrafici()->Grafico->legend->itemCount(); ++i)
        if (auto *item = qobject_cast<QCPPlottableLegendItem *>(surface(*w_).pageGrafici()->Grafico->legend->item(i)))
            inLegend << item->plottable();
    for (int s = 0; s < chart::kSeriesCount; ++s)
        QCOMPARE(inLegend.contains(surface(*w_).pageGrafici()->chartPlot->graph(s)),
                 surface(*w_).pageGrafici()->chartPlot->isActive(s) && !chart::isCompartmentBSeries(s));
}

void TestChartWindow::stateLanes()
{
    chartDays(1);
    QVERIFY(!surface(*w_).pageGrafici()->chartPlot->lanesShown());
    surface(*w_).pageGrafici()->chartBox("chDoor")->setChecked(true);
    surface(*w_).pageGrafici()->chartBox("chBlackout")->setChecked(true);
    QVERIFY(surface(*w_).pageGrafici()->chartPlot->lanesShown());
    // Bands where the state holds: door open every 500th reading, blackout in runs of 1000.
    chart::LaneGraph *door = surface(*w_).pageGrafici()->chartPlot->lane(24),
                     *blackout = surface(*w_).pageGrafici()->chartPlot->lane(3);
    QVERIFY(door && blackout);
    QCOMPARE(door->bands().size(), size_t((2880 + 499) / 500));
    QCOMPARE(door->bands().front(), (chart::Band{0, 0}));
    QCOMPARE(blackout->bands(), (std::vector<chart::Band>{{1000, 1999}}));
    // Their own lane axis, in list order from the top, on the plot's reading axis.
    QCOMPARE(blackout->slot(), 0);
    QCOMPARE(door->slot(), 1);
    QCOMPARE(door->valueAxis()->axisRect(), surface(*w_).pageGrafici()->chartPlot->laneRect());
    surface(*w_).pageGrafici()->Grafico->replot();
    QVERIFY(surface(*w_).pageGrafici()->chartPlot->laneRect()->rect().top() >
            surface(*w_).pageGrafici()->Grafico->axisRect()->rect().bottom());
    surface(*w_).pageGrafici()->Grafico->xAxis->setRange(100, 900);
    QCOMPARE(door->keyAxis()->range(), QCPRange(100, 900));
    // The temperature axis no longer makes room for marks at 0 and 1.
    QVERIFY(!surface(*w_).pageGrafici()->Grafico->yAxis->range().contains(1.0) ||
            surface(*w_).pageGrafici()->Grafico->yAxis->range().lower > -25);
    // The lane is drawn: a red band under the blackout's readings.
    surface(*w_).pageGrafici()->chartPlot->unzoom();
    surface(*w_).pageGrafici()->Grafico->replot();
    const QImage img = surface(*w_).pageGrafici()->chartPlot->image();
    const QCPAxis *lx = blackout->keyAxis(), *ly = blackout->valueAxis();
    const QColor inBand = img.pixelColor(int(lx->coordToPixel(1500)), int(ly->coordToPixel(0.5)));
    QCOMPARE(inBand, QColor(Qt::red));
    const QColor outside = img.pixelColor(int(lx->coordToPixel(2500)), int(ly->coordToPixel(0.5)));
    QVERIFY(outside != QColor(Qt::red));
    // Switched off: the lane goes.
    surface(*w_).pageGrafici()->chartBox("chDoor")->setChecked(false);
    surface(*w_).pageGrafici()->chartBox("chBlackout")->setChecked(false);
    QVERIFY(!surface(*w_).pageGrafici()->chartPlot->lanesShown());
}

void TestChartWindow::gapBands()
{
    // A morning of readings, nothing from 02:30 to 08:00, then more.
    MemTable &log = *surface(*w_).cdsLog();
    for (int i = 0; i <= 300; ++i) test::addReading(log, D + i * 30.0 / 86400.0, {{"s1", 4.0}});
    for (int i = 0; i < 100; ++i) test::addReading(log, D + (8 * 3600 + i * 30.0) / 86400.0, {{"s1", 5.0}});
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    const auto &gaps = surface(*w_).pageGrafici()->chartPlot->gapLayer()->gaps();
    QCOMPARE(gaps.size(), size_t(1));
    QCOMPARE(chart::gapLabel(surface(*w_).pageGrafici()->chartPlot->gapLayer()->prefix(), gaps[0]),
             QStringLiteral("nessun dato 02:30 - 08:00"));
    // A band drawn between the two readings.
    surface(*w_).pageGrafici()->Grafico->replot();
    const QImage img = surface(*w_).pageGrafici()->chartPlot->image();
    const int x = int(surface(*w_).pageGrafici()->Grafico->xAxis->coordToPixel(300.5));
    const QColor band = img.pixelColor(x, surface(*w_).pageGrafici()->Grafico->axisRect()->rect().top() + 5);
    QVERIFY2(band.red() < 250 && band.red() > 150, qPrintable(band.name()));
}

void TestChartWindow::excursionsShaded()
{
    MemTable &log = *surface(*w_).cdsLog();
    for (int i = 0; i < 400; ++i)
        test::addReading(log, D + i * 30.0 / 86400.0,
                         {{"s1", i >= 100 && i < 200 ? 9.0 : 4.0}, {"high_temp_lim", 8.0}, {"low_temp_lim", 0.0}});
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    const chart::ExcursionLayer *layer = surface(*w_).pageGrafici()->chartPlot->excursionLayer();
    QCOMPARE(layer->bands().of(chart::Excursion::HighA), (std::vector<chart::Band>{{100, 199}}));
    QVERIFY(layer->bands().of(chart::Excursion::LowA).empty());
    QVERIFY(layer->shown(chart::Excursion::HighA));
    QVERIFY(!layer->shown(chart::Excursion::HighB)); // no compartment B charted
    // A light red behind the readings above the limit, white elsewhere.
    surface(*w_).pageGrafici()->chartBox("chS1")->setChecked(false);
    surface(*w_).pageGrafici()->Grafico->replot();
    QImage img = surface(*w_).pageGrafici()->chartPlot->image();
    const QCPAxis *x = surface(*w_).pageGrafici()->Grafico->xAxis, *y = surface(*w_).pageGrafici()->Grafico->yAxis;
    const QPoint in(int(x->coordToPixel(150)), int(y->coordToPixel(4.0))), out(int(x->coordToPixel(300)), in.y());
    QVERIFY2(img.pixelColor(in).red() > img.pixelColor(in).blue() + 20, qPrintable(img.pixelColor(in).name()));
    QVERIFY(qAbs(img.pixelColor(out).red() - img.pixelColor(out).blue()) < 8);
    // The shading goes with its limit's series.
    surface(*w_).pageGrafici()->chartBox("chHighTempLim")->setChecked(false);
    QVERIFY(!layer->shown(chart::Excursion::HighA));

    // The user's own limits (a profile chosen on "Episodi") judge the bands of
    // the chart already built; back to the controller's limits, its bands again.
    cabinet::Cabinet &cabinet = *surface(*w_).cabinet();
    evidence::EvidenceOptions rules = cabinet.evidenceOptions();
    rules.a.limits = evidence::TemperatureRange{2.0, 3.5};
    cabinet.setEvidenceOptions(rules);
    QCOMPARE(layer->bands().of(chart::Excursion::HighA), (std::vector<chart::Band>{{0, 399}}));
    rules.a.limits = evidence::TemperatureRange{4.5, std::nullopt};
    cabinet.setEvidenceOptions(rules);
    QCOMPARE(layer->bands().of(chart::Excursion::LowA), (std::vector<chart::Band>{{0, 99}, {200, 399}}));
    QVERIFY(layer->bands().of(chart::Excursion::HighA).empty());
    rules.a.limits.reset();
    cabinet.setEvidenceOptions(rules);
    QCOMPARE(layer->bands().of(chart::Excursion::HighA), (std::vector<chart::Band>{{100, 199}}));
    QVERIFY(layer->bands().of(chart::Excursion::LowA).empty());
}

void TestChartWindow::readoutUnderThePointer()
{
    chartDays(1);
    const QRect r = surface(*w_).pageGrafici()->Grafico->axisRect()->rect();
    const QCPAxis *x = surface(*w_).pageGrafici()->Grafico->xAxis;
    const QPoint p(int(x->coordToPixel(1440.3)), r.center().y());
    moveTo(p);
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->readoutRow(),
             surface(*w_).pageGrafici()->chartPlot->rowAtPixel(p.x()));
    QVERIFY(qAbs(surface(*w_).pageGrafici()->chartPlot->readoutRow() - 1440) <= 2);
    const int row = surface(*w_).pageGrafici()->chartPlot->readoutRow();
    const QString text = surface(*w_).pageGrafici()->chartPlot->readoutText();
    QVERIFY2(text.startsWith(dt::formatShortDateTime(D + row * 30.0 / 86400.0)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("S1: ")) && text.contains(QStringLiteral("HightTempLim: -15.0 \u00B0C")),
             qPrintable(text));
    // The box stands beside the reading's cross-hair, never over it.
    const QRectF box = surface(*w_).pageGrafici()->chartPlot->readoutBox();
    const double px = x->coordToPixel(row);
    QVERIFY(!box.isEmpty());
    QVERIFY(box.left() > px || box.right() < px);
    // Near the right edge it moves to the left of the cross-hair.
    const QPoint edge(r.right() - 3, r.top() + 20);
    moveTo(edge);
    const QRectF leftBox = surface(*w_).pageGrafici()->chartPlot->readoutBox();
    QVERIFY(leftBox.right() < x->coordToPixel(surface(*w_).pageGrafici()->chartPlot->readoutRow()));
    QVERIFY(leftBox.left() >= 0);
    // Zoomed: the reading comes from the view.
    surface(*w_).pageGrafici()->Grafico->xAxis->setRange(100, 110);
    surface(*w_).pageGrafici()->Grafico->replot();
    moveTo(QPoint(r.left() + 1, r.center().y()));
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->readoutRow(), 100);
    // Off the plot: hidden.
    moveTo(QPoint(2, 2));
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->readoutRow(), -1);
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->readoutText(), QString());
}

void TestChartWindow::readoutOnAnExcursionBand()
{
    // S1 above its limit from row 100 (00:50:00) for 50 minutes, a door open
    // from row 70 (00:35:00) for 5 minutes: the read-out on the band says both.
    MemTable &log = *surface(*w_).cdsLog();
    for (int i = 0; i < 400; ++i)
        test::addReading(log, D + i * 30.0 / 86400.0,
                         {{"s1", i >= 100 && i < 200 ? 9.0 : 4.0},
                          {"high_temp_lim", 8.0},
                          {"low_temp_lim", 0.0},
                          {"door", i >= 70 && i < 80 ? 1 : 0}});
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    surface(*w_).pageGrafici()->Grafico->replot();
    const QRect r = surface(*w_).pageGrafici()->Grafico->axisRect()->rect();
    const QCPAxis *x = surface(*w_).pageGrafici()->Grafico->xAxis;
    moveTo(QPoint(int(x->coordToPixel(150)), r.center().y()));
    QVERIFY2(surface(*w_).pageGrafici()->chartPlot->readoutText().endsWith(QStringLiteral(
                 "\nSopra il limite VANO A 00:50:00 (0:50:00)\nContesto:\n  Porta VANO A 00:35:00 (0:05:00)")),
             qPrintable(surface(*w_).pageGrafici()->chartPlot->readoutText()));
    // Off the band, or with the band's limit series hidden: the values alone.
    moveTo(QPoint(int(x->coordToPixel(300)), r.center().y()));
    QVERIFY(!surface(*w_).pageGrafici()->chartPlot->readoutText().contains(QStringLiteral("Sopra il limite")));
    surface(*w_).pageGrafici()->chartBox("chHighTempLim")->setChecked(false);
    moveTo(QPoint(int(x->coordToPixel(150)), r.center().y()));
    QVERIFY(!surface(*w_).pageGrafici()->chartPlot->readoutText().contains(QStringLiteral("Contesto")));
}

void TestChartWindow::clickMovesTheGridCursorDoubleClickShowsDati()
{
    fillLog(3);
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D + 1));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D + 1));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    surface(*w_).pageGrafici()->Grafico->replot();
    const QCPAxis *x = surface(*w_).pageGrafici()->Grafico->xAxis;
    const QPoint p(int(x->coordToPixel(700)), surface(*w_).pageGrafici()->Grafico->axisRect()->rect().center().y());
    const int row = surface(*w_).pageGrafici()->chartPlot->rowAtPixel(p.x());
    QTest::mouseClick(surface(*w_).pageGrafici()->Grafico, Qt::LeftButton, {}, p);
    // The chart starts at day 2: its row is the log's reading 2880 further on.
    QCOMPARE(surface(*w_).cdsLog()->recNo(), 2880 + row);
    QCOMPARE(surface(*w_).PageControl1()->currentWidget(), surface(*w_).pageGrafici());
    QCOMPARE(surface(*w_).pageGrafici()->Grafico->xAxis->range(), QCPRange(0, 2880)); // a click is no zoom
    // The grid's focused row follows the cursor.
    QCOMPARE(surface(*w_).pageDati()->gridDatiElenco->currentIndex().row(), 2880 + row);
    const QPoint q(int(x->coordToPixel(2000)), p.y());
    const int row2 = surface(*w_).pageGrafici()->chartPlot->rowAtPixel(q.x());
    QTest::mouseDClick(surface(*w_).pageGrafici()->Grafico, Qt::LeftButton, {}, q);
    QCOMPARE(surface(*w_).cdsLog()->recNo(), 2880 + row2);
    QCOMPARE(surface(*w_).PageControl1()->currentWidget(), surface(*w_).pageDati());
    QVERIFY(prompts_->prompts.errors().isEmpty());
}

void TestChartWindow::logCursorIsMarked()
{
    fillLog(3);
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D + 1));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D + 1));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    // The cursor moved on "Dati" is marked when "Grafici" is shown again.
    surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageDati());
    surface(*w_).cdsLog()->moveTo(2880 + 100);
    surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageGrafici());
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->markedRow(), 100);
    // Moved while "Grafici" is shown (an episode arrow, the grid): marked at once,
    // and brought into view with the zoom's width kept.
    surface(*w_).pageGrafici()->Grafico->xAxis->setRange(0, 200);
    surface(*w_).cdsLog()->moveTo(2880 + 1500);
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->markedRow(), 1500);
    const QCPRange view = surface(*w_).pageGrafici()->Grafico->xAxis->range();
    QVERIFY(view.contains(1500));
    QCOMPARE(view.size(), 200.0);
    // A reading that is not charted has no mark.
    surface(*w_).cdsLog()->moveTo(10);
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->markedRow(), -1);
}

void TestChartWindow::scrollAndWheelStopAtTheReadings()
{
    chartDays(1);
    const QRect r = surface(*w_).pageGrafici()->Grafico->axisRect()->rect();
    surface(*w_).pageGrafici()->Grafico->xAxis->setRange(100, 400);
    // Dragged far to the right (towards earlier readings): stops at the first.
    QTest::mousePress(surface(*w_).pageGrafici()->Grafico, Qt::RightButton, {}, r.center());
    moveTo(r.center() + QPoint(5000, 0), Qt::RightButton);
    QTest::mouseRelease(surface(*w_).pageGrafici()->Grafico, Qt::RightButton, {}, r.center() + QPoint(5000, 0));
    QCOMPARE(surface(*w_).pageGrafici()->Grafico->xAxis->range(), QCPRange(0, 300));
    // And to the left: stops at the last.
    QTest::mousePress(surface(*w_).pageGrafici()->Grafico, Qt::RightButton, {}, r.center());
    moveTo(r.center() - QPoint(50000, 0), Qt::RightButton);
    QTest::mouseRelease(surface(*w_).pageGrafici()->Grafico, Qt::RightButton, {}, r.center() - QPoint(50000, 0));
    QCOMPARE(surface(*w_).pageGrafici()->Grafico->xAxis->range(), QCPRange(2579, 2879));
    // The wheel zooms about the pointer, and zooming out stops at the table.
    const QPoint mid = r.center();
    for (int i = 0; i < 40; ++i) {
        QWheelEvent wheel(QPointF(mid), surface(*w_).pageGrafici()->Grafico->mapToGlobal(QPointF(mid)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(surface(*w_).pageGrafici()->Grafico, &wheel);
    }
    QCOMPARE(surface(*w_).pageGrafici()->Grafico->xAxis->range(), QCPRange(0, 2879));
    QWheelEvent in(QPointF(mid), surface(*w_).pageGrafici()->Grafico->mapToGlobal(QPointF(mid)), QPoint(),
                   QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(surface(*w_).pageGrafici()->Grafico, &in);
    QVERIFY(surface(*w_).pageGrafici()->Grafico->xAxis->range().size() < 2879);
}

void TestChartWindow::queuedInputCostsOneReplot()
{
    chartDays(2);
    QCoreApplication::processEvents();
    int replots = 0;
    connect(surface(*w_).pageGrafici()->Grafico, &QCustomPlot::afterReplot, this, [&] { ++replots; });
    const QPointF mid(surface(*w_).pageGrafici()->Grafico->axisRect()->rect().center());
    // Five wheel notches and a drag of three steps arrive before the window gets to draw.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::postEvent(surface(*w_).pageGrafici()->Grafico,
                                    new QWheelEvent(mid, surface(*w_).pageGrafici()->Grafico->mapToGlobal(mid),
                                                    QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                                    Qt::NoScrollPhase, false));
    QTRY_COMPARE(replots, 1);
    QTest::qWait(50);
    QCOMPARE(replots, 1);
    const QCPRange afterWheel = surface(*w_).pageGrafici()->Grafico->xAxis->range();
    QVERIFY(qAbs(afterWheel.size() - 5759 * std::pow(0.85, 5)) < 1); // every notch counted
    replots = 0;
    QTest::mousePress(surface(*w_).pageGrafici()->Grafico, Qt::RightButton, {}, mid.toPoint());
    QTest::qWait(50);
    replots = 0;
    for (int i = 1; i <= 3; ++i)
        QCoreApplication::postEvent(
            surface(*w_).pageGrafici()->Grafico,
            new QMouseEvent(QEvent::MouseMove, mid + QPointF(10 * i, 0),
                            surface(*w_).pageGrafici()->Grafico->mapToGlobal(mid + QPointF(10 * i, 0)), Qt::NoButton,
                            Qt::RightButton, Qt::NoModifier));
    QTRY_COMPARE(replots, 1);
    QTest::qWait(50);
    QCOMPARE(replots, 1);
    QVERIFY(surface(*w_).pageGrafici()->Grafico->xAxis->range().lower < afterWheel.lower);
    QTest::mouseRelease(surface(*w_).pageGrafici()->Grafico, Qt::RightButton, {}, (mid + QPointF(30, 0)).toPoint());
}

void TestChartWindow::rectangleZoomOnBothAxes()
{
    chartDays(1);
    surface(*w_).pageGrafici()->chartBox("chS1B")->setChecked(
        true); // +3 beside -22 .. -15: the band around -18 needs the value axis zoomed
    const QCPRange fullX = surface(*w_).pageGrafici()->Grafico->xAxis->range(),
                   fullY = surface(*w_).pageGrafici()->Grafico->yAxis->range();
    const QCPAxis *y = surface(*w_).pageGrafici()->Grafico->yAxis, *x = surface(*w_).pageGrafici()->Grafico->xAxis;
    const QPoint from(int(x->coordToPixel(500)), int(y->coordToPixel(-17))),
        to(int(x->coordToPixel(1500)), int(y->coordToPixel(-19)));
    QTest::mousePress(surface(*w_).pageGrafici()->Grafico, Qt::LeftButton, {}, from);
    moveTo(to, Qt::LeftButton);
    QTest::mouseRelease(surface(*w_).pageGrafici()->Grafico, Qt::LeftButton, {}, to);
    QVERIFY(qAbs(x->range().lower - 500) < 5 && qAbs(x->range().upper - 1500) < 5);
    QVERIFY2(qAbs(y->range().lower + 19) < 0.2 && qAbs(y->range().upper + 17) < 0.2,
             qPrintable(QStringLiteral("%1 %2").arg(y->range().lower).arg(y->range().upper)));
    QVERIFY(surface(*w_).pageGrafici()->chartPlot->valueAxisZoomed());
    // Scrolling keeps the zoomed value range.
    surface(*w_).pageGrafici()->chartPlot->scrollByPixels(-30, x->range().lower, x->range().upper);
    QVERIFY(qAbs(y->range().upper + 17) < 0.2);
    surface(*w_).btnNoZoomClick();
    QCOMPARE(x->range(), fullX);
    QCOMPARE(y->range(), fullY);
    QVERIFY(!surface(*w_).pageGrafici()->chartPlot->valueAxisZoomed());
}

void TestChartWindow::reversedRangeRefusedAndEmptyRangeSaysSo()
{
    chartDays(1);
    const QString title = surface(*w_).pageGrafici()->titleText();
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->messageText(), QString());
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D + 2));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    QVERIFY2(surface(*w_).pageGrafici()->chartPlot->messageText().contains(QStringLiteral("non valido")),
             qPrintable(surface(*w_).pageGrafici()->chartPlot->messageText()));
    QCOMPARE(surface(*w_).cdsGrafico()->recordCount(), 2880); // nothing rebuilt
    QCOMPARE(surface(*w_).pageGrafici()->titleText(), title);
    // A range without readings says so on the plot.
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D + 5));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D + 6));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    QCOMPARE(surface(*w_).cdsGrafico()->recordCount(), 0);
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->messageText(), QStringLiteral("nessuna lettura nell'intervallo"));
    // And the message goes with the next chart that has readings.
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D));
    surface(*w_).btnCalcoloCDSperGraficoClick();
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->messageText(), QString());
    QVERIFY(prompts_->prompts.errors().isEmpty());
}

void TestChartWindow::dateEditors()
{
    for (QDateEdit *ed : {surface(*w_).pageGrafici()->edDataDa, surface(*w_).pageGrafici()->edDataA}) {
        QVERIFY(ed->displayFormat().contains(QStringLiteral("yyyy")));
        ed->setDate(QDate(2021, 3, 4));
        auto *today = w_->findChild<QToolButton *>(QStringLiteral("btnOggi_") + ed->objectName());
        auto *clear = w_->findChild<QToolButton *>(QStringLiteral("btnSvuota_") + ed->objectName());
        QVERIFY(today && clear);
        QTest::mouseClick(today, Qt::LeftButton);
        QCOMPARE(ed->date(), QDate::currentDate());
        QVERIFY(ed->text().contains(QString::number(QDate::currentDate().year())));
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(ed->date(), dt::toDate(0)); // an emptied editor is the zero date
        QCOMPARE(ed->text().trimmed(), QString());
    }
}

void TestChartWindow::episodeChartedWithAMargin()
{
    fillLog(3);
    surface(*w_).pageGrafici()->edDataDa->setDate(dt::toDate(D));
    surface(*w_).pageGrafici()->edDataA->setDate(dt::toDate(D + 2));
    surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageDati());
    // Not charted yet: the editors' range is charted first. An episode of
    // five hours on day 2 (readings 30 s apart): half an hour each side.
    const int firstPos = 2880 + 10 * 120;
    surface(*w_).pageGrafici()->chartEpisode(D + 1 + 10 / 24.0, D + 1 + 15 / 24.0, firstPos);
    QCOMPARE(surface(*w_).cdsGrafico()->recordCount(), 3 * 2880);
    QCOMPARE(surface(*w_).PageControl1()->currentWidget(), surface(*w_).pageDati());
    QCOMPARE(surface(*w_).pageGrafici()->Grafico->xAxis->range(), QCPRange(firstPos - 60, 2880 + 15 * 120 + 60));
    QCOMPARE(surface(*w_).cdsLog()->recNo(), firstPos);
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->markedRow(), firstPos);
    QVERIFY(!surface(*w_).pageGrafici()->chartPlot->valueAxisZoomed());
    // "Grafici" shown afterwards: the view and the mark as they were set.
    surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageGrafici());
    QCOMPARE(surface(*w_).pageGrafici()->Grafico->xAxis->range(), QCPRange(firstPos - 60, 2880 + 15 * 120 + 60));
    QCOMPARE(surface(*w_).pageGrafici()->chartPlot->markedRow(), firstPos);
    // Already charted: no rebuild, only the view.
    const auto resets = std::make_shared<int>(0);
    connect(surface(*w_).cdsGrafico().get(), &MemTable::dataReset, this, [resets] { ++*resets; });
    surface(*w_).pageGrafici()->chartEpisode(D + 2 / 24.0, D + 2 / 24.0 + 5 / 1440.0, 2 * 120);
    QCOMPARE(*resets, 0);
    QCOMPARE(surface(*w_).pageGrafici()->Grafico->xAxis->range(), QCPRange(2 * 120 - 20, 2 * 120 + 10 + 20));
    QVERIFY(prompts_->prompts.errors().isEmpty());
}

// A long series prepared for a picture that is never zoomed (the report's)
// keeps, in each column between gaps, the first, lowest, highest and last
// point of the full series: the same marks at the same places, and the
// breaks of the line where they were.
void TestChartWindow::drawnPointsOfALongSeries()
{
    const std::unique_ptr<MemTable> table = chart::makeChartTable();
    const int fS1 = table->fieldByName(u"S1");
    constexpr int kRows = 60000, kColumns = 100;
    for (int i = 0; i < kRows; ++i) {
        table->append();
        // A run of nulls in the middle of a column, one spike, a slow wave.
        if (i < 30010 || i >= 30040) table->setFloat(fS1, i == 45123 ? 40.0 : std::sin(i / 900.0) * 5 + (i % 7) * 0.01);
        table->post();
    }
    int s1 = -1;
    for (int i = 0; i < chart::kSeriesCount; ++i)
        if (qstrcmp(chart::chartSeries()[size_t(i)].field, "S1") == 0) s1 = i;
    QVERIFY(s1 >= 0);
    const chart::PreparedSeries all = chart::prepareSeries(*table, s1);
    const chart::PreparedSeries drawn = chart::prepareSeries(*table, s1, kColumns);
    QCOMPARE(all.points->size(), kRows - 30 + 1); // one NaN breaks the line
    QVERIFY(drawn.points->size() <= 4 * (kColumns + 1) + 1);
    QCOMPARE(drawn.range.lower, all.range.lower);
    QCOMPARE(drawn.range.upper, all.range.upper);
    // Every column's extremes and ends, and the break, are among the points kept.
    QHash<double, double> kept;
    int breaks = 0;
    for (auto it = drawn.points->constBegin(); it != drawn.points->constEnd(); ++it) {
        if (!std::isnan(it->value)) {
            kept.insert(it->key, it->value);
            continue;
        }
        ++breaks;
        QCOMPARE(it->key, 30010.0);
    }
    QCOMPARE(breaks, 1);
    const double width = double(kRows - 1) / kColumns;
    QHash<qint64, QList<const QCPGraphData *>> columns;
    for (auto it = all.points->constBegin(); it != all.points->constEnd(); ++it)
        if (!std::isnan(it->value)) columns[qint64(it->key / width) * 2 + (it->key > 30010 ? 1 : 0)] << &*it;
    for (const auto &c : columns) {
        const auto lo = std::min_element(c.begin(), c.end(), [](auto a, auto b) { return a->value < b->value; });
        const auto hi = std::max_element(c.begin(), c.end(), [](auto a, auto b) { return a->value < b->value; });
        for (const QCPGraphData *p : {c.front(), *lo, *hi, c.back()}) QCOMPARE(kept.value(p->key, NAN), p->value);
    }
}

// Supplies main() with the QApplication the widgets need. The class with Q_OBJECT is defined in a
// .cpp file, so the generated moc code has to be included after it.
QTEST_MAIN(TestChartWindow)
#include "test_chart_window.moc"
