// The page "Grafici" of the main window: series check boxes, the
// compartment-B selection, "Creo Grafico", "No Zoom" and "Salva Grafico".
#include "ChartPlot.h"
#include "ChartSeries.h"
#include "FMain.h"
#include "RowDateTicker.h"
#include "LogFixture.h"
#include "LaneGraph.h"
#include "TestSupport.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QtTest>

using namespace gl;

namespace {
const double D = dt::fromParts(2020, 7, 11);

QList<int> activeSeries(const chart::ChartPlot &p)
{
    QList<int> out;
    for (int i = 0; i < chart::kSeriesCount; ++i)
        if (p.isActive(i)) out << i;
    return out;
}

QList<bool> boxStates(TFRM_Main &w)
{
    QList<bool> out;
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
    void saveCancelledWritesNothing();
    void saveToUnwritablePlaceReportsAndChangesNothing();

private:
    void fillLog(int days); // 2880 readings a day, 30 s apart, from D
    std::unique_ptr<test::PromptsScope> prompts_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TFRM_Main> w_;
};

void TestChartWindow::init()
{
    prompts_ = std::make_unique<test::PromptsScope>();
    dir_ = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(dir_->path()); // the window opens its reference database here
    w_ = std::make_unique<TFRM_Main>();
    w_->resize(1100, 700);
    w_->show();
    w_->PageControl1->setCurrentWidget(w_->pageGrafici);
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    prompts_->prompts.clear();
}

void TestChartWindow::cleanup()
{
    w_.reset();
    QDir::setCurrent(QDir::tempPath());
    dir_.reset();
    prompts_.reset();
}

void TestChartWindow::fillLog(int days)
{
    MemTable &log = *w_->cdsLog;
    log.disableControls();
    for (int i = 0; i < days * 2880; ++i) {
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

void TestChartWindow::startState()
{
    QCOMPARE(activeSeries(*w_->chartPlot), (QList<int>{0, 10, 11}));
    for (const chart::CheckBoxDef &d : chart::chartCheckBoxes())
        QCOMPARE(w_->findChild<QCheckBox *>(QLatin1String(d.name))->isChecked(), w_->chartPlot->isActive(d.series));
    QCOMPARE(w_->cdsGrafico->recordCount(), 0);
    QCOMPARE(w_->chartTitleText(), QString());
    // Titles in list order; the legend keeps its four fixed texts.
    QCOMPARE(w_->chartSeriesTitles().value(3), QStringLiteral("Blackout_A"));
    QCOMPARE(w_->chartSeriesTitles().value(24), QStringLiteral("Door"));
    w_->setChartSeriesTitle(3, QStringLiteral("Apagón_A"));
    w_->setChartSeriesTitle(4, QStringLiteral("TS1 es"));
    QCOMPARE(w_->chartSeriesTitles().value(3), QStringLiteral("Apagón_A"));
    QCOMPARE(w_->chartPlot->legendText(3), QStringLiteral("BlackOUT"));
    QCOMPARE(w_->chartPlot->legendText(4), QStringLiteral("TS1 es"));
}

void TestChartWindow::checkBoxesInTheirGroups()
{
    const QHash<QString, QGroupBox *> groups = {
        {" Vano A ", w_->gbGraficoVanoA}, {" Vano B ", w_->gbGraficoVanoB}, {"Monitor", w_->gbGraficoMonitor}};
    for (auto it = groups.begin(); it != groups.end(); ++it) QCOMPARE(it.value()->title(), it.key());
    // Vano A above Vano B above Monitor.
    QVERIFY(w_->gbGraficoVanoA->y() < w_->gbGraficoVanoB->y());
    QVERIFY(w_->gbGraficoVanoB->y() < w_->gbGraficoMonitor->y());
    QCOMPARE(w_->chDoor->parentWidget(), w_->gbGraficoVanoA);
    QCOMPARE(w_->chDoorB->parentWidget(), w_->gbGraficoVanoB);
    QCOMPARE(w_->chEventi_monitor->parentWidget(), w_->gbGraficoMonitor);
    // Left column: S1 above Door; right column to the right of it.
    QVERIFY(w_->chS1->y() < w_->chDoor->y());
    QCOMPARE(w_->chS1->x(), w_->chDoor->x());
    QVERIFY(w_->chSetPoint->x() > w_->chS1->x());
    QCOMPARE(w_->chSetPoint->y(), w_->chS1->y());
    QCOMPARE(w_->chLowTempLim->text(), QStringLiteral("Low Temp Lim"));
}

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
    QCOMPARE(activeSeries(*w_->chartPlot), activeAfterToggle);
    b->toggle(); // and back, by code: the handler runs as well
    QCOMPARE(activeSeries(*w_->chartPlot), (QList<int>{0, 10, 11}));
    QVERIFY(prompts_->prompts.errors().isEmpty());
}

void TestChartWindow::compartmentBSelection()
{
    // One of the four already checked, one other B box checked, one A box unchecked.
    w_->chSetPointB->setChecked(true);
    w_->chWattB->setChecked(true);
    w_->chS1->setChecked(false);
    QList<bool> expected = boxStates(*w_);
    for (const char *n : {"chS1B", "chSetPointB", "chHighTempLimB", "chLowTempLimB"}) {
        const auto &boxes = chart::chartCheckBoxes();
        const auto it = std::find_if(boxes.begin(), boxes.end(), [&](const auto &d) { return qstrcmp(d.name, n) == 0; });
        expected[int(it - boxes.begin())] = true;
    }
    w_->VisualizzaDatiVanoB(false); // the grids' caller, with either argument
    QCOMPARE(boxStates(*w_), expected);
    QCOMPARE(activeSeries(*w_->chartPlot), (QList<int>{10, 11, 13, 16, 17, 19, 20}));
}

void TestChartWindow::creoGraficoFillsTableTitleAndChart()
{
    fillLog(3);
    w_->lbProductCodeLetto->setText(QStringLiteral("GL-900"));
    w_->edDataDa->setDate(dt::toDate(D + 1));
    w_->edDataA->setDate(dt::toDate(D + 1));
    // The hourglass shows while the table is built, the normal cursor after.
    QList<int> shapes;
    const auto watch = connect(w_->cdsGrafico.get(), &MemTable::dataReset, this, [&] {
        shapes << (QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1);
    });
    QTest::mouseClick(w_->btnCalcoloCDSperGrafico, Qt::LeftButton);
    QVERIFY(prompts_->prompts.errors().isEmpty());
    disconnect(watch);
    QCOMPARE(shapes, QList<int>{int(Qt::WaitCursor)}); // one refresh, when the copy is done
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // Day 2 whole plus the first reading of day 3, at exactly 24 h.
    QCOMPARE(w_->cdsGrafico->recordCount(), 2881);
    const QString day = dt::formatDmySlash(D + 1);
    QCOMPARE(w_->chartTitleText(), QStringLiteral("GL-900\n") + day + QStringLiteral(" - ") + day);
    QCOMPARE(w_->chartPlot->loadedPoints(0), 2881);
    // The log's cursor stands on the first reading after the bound.
    QCOMPARE(w_->cdsLog->recNo(), 2 * 2880 + 1);
    // The reading axis spans the table.
    QCOMPARE(w_->Grafico->xAxis->range(), QCPRange(0, 2880));
}

void TestChartWindow::switchingOnAfterReloadShowsTheDataAtOnce()
{
    fillLog(1);
    w_->edDataDa->setDate(dt::toDate(D));
    w_->edDataA->setDate(dt::toDate(D));
    w_->btnCalcoloCDSperGraficoClick();
    const int rows = w_->cdsGrafico->recordCount();
    QCOMPARE(rows, 2880);
    w_->chS1B->setChecked(true);
    QCOMPARE(w_->chartPlot->loadedPoints(13), rows);
    w_->chBlackout->setChecked(true);
    QCOMPARE(w_->chartPlot->loadedPoints(3), rows); // blackout: every reading, 0 or 1
    // Switched off and rebuilt: on again shows the new table.
    w_->chS1B->setChecked(false);
    w_->edDataDa->setDate(dt::toDate(D + 1));
    w_->edDataA->setDate(dt::toDate(D + 1));
    w_->btnCalcoloCDSperGraficoClick();
    QCOMPARE(w_->cdsGrafico->recordCount(), 0); // the day after the last reading
    w_->chS1B->setChecked(true);
    QCOMPARE(w_->chartPlot->loadedPoints(13), 0);
}

void TestChartWindow::markersAndGaps()
{
    fillLog(2);
    w_->edDataDa->setDate(dt::toDate(D));
    w_->edDataA->setDate(dt::toDate(D + 1));
    w_->btnCalcoloCDSperGraficoClick();
    w_->chDoor->setChecked(true);
    w_->chS1B->setChecked(true);
    // Door marks: only where a door was open, each at height 1.
    QCPGraph *door = w_->chartPlot->graph(24);
    QCOMPARE(door->dataCount(), (2 * 2880 + 499) / 500);
    for (auto it = door->data()->constBegin(); it != door->data()->constEnd(); ++it) QCOMPARE(it->value, 1.0);
    QCOMPARE(door->lineStyle(), QCPGraph::lsNone);
    // S1 B exists for day 1 only: its line stops there, with one gap point for the rest.
    QCPGraph *s1b = w_->chartPlot->graph(13);
    QCOMPARE(s1b->dataCount(), 2880 + 1);
    QVERIFY(std::isnan((s1b->data()->constEnd() - 1)->value));
    QCOMPARE((s1b->data()->constEnd() - 1)->key, 2880.0);
    // The value axis covers the active series (door marks at 1, limits at -22 and -15).
    const QCPRange y = w_->Grafico->yAxis->range();
    QVERIFY(y.contains(1.0) && y.contains(-22.0) && y.contains(3.0));
}

void TestChartWindow::dateLabelsOnWholeRows()
{
    fillLog(1);
    w_->edDataDa->setDate(dt::toDate(D));
    w_->edDataA->setDate(dt::toDate(D));
    w_->btnCalcoloCDSperGraficoClick();
    auto ticker = w_->Grafico->xAxis->ticker().dynamicCast<chart::RowDateTicker>();
    QVERIFY(ticker);
    QCOMPARE(ticker->labelFor(120), dt::formatShortDateTime(D + 120 * 30.0 / 86400.0));
    QCOMPARE(ticker->labelFor(120.5), QString());
    QCOMPARE(ticker->labelFor(-1), QString());
    QCOMPARE(ticker->labelFor(2880), QString());
    // The drawn axis carries labels of that form.
    w_->Grafico->replot();
    const QVector<QString> labels = w_->Grafico->xAxis->tickVectorLabels();
    QVERIFY(!labels.isEmpty());
    // Date above time, so neighbouring labels do not run together.
    for (const QString &l : labels)
        QVERIFY2(l.isEmpty() || (l.contains(QLatin1Char(':')) && l.count(QLatin1Char('\n')) == 1), qPrintable(l));
    // A day of readings 30 s apart gets ticks on whole hours (120 readings), from midnight.
    for (double tick : w_->Grafico->xAxis->tickVector())
        QVERIFY2(std::fmod(tick, 120.0) == 0.0, qPrintable(QString::number(tick)));
}

void TestChartWindow::noZoomAfterZoomReturnsTheFullRange()
{
    fillLog(2);
    w_->edDataDa->setDate(dt::toDate(D));
    w_->edDataA->setDate(dt::toDate(D + 1));
    w_->btnCalcoloCDSperGraficoClick();
    w_->Grafico->replot();
    const QCPRange fullX = w_->Grafico->xAxis->range(), fullY = w_->Grafico->yAxis->range();

    // A rubber band dragged over the middle of the plot.
    const QRect r = w_->Grafico->axisRect()->rect();
    const QPoint from(r.left() + r.width() / 3, r.top() + 10), to(r.left() + r.width() / 2, r.bottom() - 10);
    QTest::mousePress(w_->Grafico, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), w_->Grafico->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w_->Grafico, &move);
    QTest::mouseRelease(w_->Grafico, Qt::LeftButton, {}, to);
    const QCPRange zoomed = w_->Grafico->xAxis->range();
    QVERIFY2(zoomed.size() < fullX.size() / 3, qPrintable(QString::number(zoomed.size())));
    QVERIFY(zoomed.lower > fullX.lower);

    // Dragging with the right button scrolls.
    const QPoint mid = r.center();
    QTest::mousePress(w_->Grafico, Qt::RightButton, {}, mid);
    QMouseEvent drag(QEvent::MouseMove, QPointF(mid + QPoint(50, 0)), w_->Grafico->mapToGlobal(QPointF(mid)),
                     Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w_->Grafico, &drag);
    QTest::mouseRelease(w_->Grafico, Qt::RightButton, {}, mid + QPoint(50, 0));
    const QCPRange scrolled = w_->Grafico->xAxis->range();
    QVERIFY(scrolled.lower < zoomed.lower);
    QVERIFY(qAbs(scrolled.size() - zoomed.size()) < 1e-6);

    QTest::mouseClick(w_->btnNoZoom, Qt::LeftButton);
    QCOMPARE(w_->Grafico->xAxis->range(), fullX);
    QCOMPARE(w_->Grafico->yAxis->range(), fullY);
    QCOMPARE(activeSeries(*w_->chartPlot), (QList<int>{0, 10, 11}));
    QCOMPARE(w_->chartPlot->loadedPoints(0), 2 * 2880);
}

void TestChartWindow::noZoomUnzoomedChangesNothing()
{
    fillLog(1);
    w_->edDataDa->setDate(dt::toDate(D));
    w_->edDataA->setDate(dt::toDate(D));
    w_->btnCalcoloCDSperGraficoClick();
    const QCPRange x = w_->Grafico->xAxis->range(), y = w_->Grafico->yAxis->range();
    w_->btnNoZoomClick();
    QCOMPARE(w_->Grafico->xAxis->range(), x);
    QCOMPARE(w_->Grafico->yAxis->range(), y);
}

void TestChartWindow::saveProposesTheNameAndWritesAJpeg()
{
    fillLog(1);
    w_->edDataDa->setDate(QDate(2020, 7, 11));
    w_->edDataA->setDate(QDate(2020, 7, 14));
    w_->btnCalcoloCDSperGraficoClick();
    const QString typed = dir_->filePath(QStringLiteral("grafico")); // no extension
    prompts_->prompts.answerFile(typed);
    QTest::mouseClick(w_->btnSalvaGrafico, Qt::LeftButton);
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
    QCOMPARE(img.size(), w_->Grafico->size());
    // Not blank: the series and axes are drawn; the corner is white background.
    const QColor corner = img.pixelColor(1, 1);
    QVERIFY(corner.red() > 240 && corner.green() > 240 && corner.blue() > 240);
    int dark = 0;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            if (qGray(img.pixel(x, y)) < 128) ++dark;
    QVERIFY(dark > 100);

    // An empty chart still gives an image of the chart's size.
    w_->cdsGrafico->empty();
    w_->chartReload();
    prompts_->prompts.answerFile(dir_->filePath(QStringLiteral("vuoto.jpg")));
    w_->btnSalvaGraficoClick();
    QCOMPARE(QImage(dir_->filePath(QStringLiteral("vuoto.jpg"))).size(), w_->Grafico->size());
}

void TestChartWindow::saveCancelledWritesNothing()
{
    prompts_->prompts.cancelFile();
    w_->btnSalvaGraficoClick();
    QCOMPARE(QDir(dir_->path()).entryList({"*.jpg"}, QDir::Files), QStringList());
    QVERIFY(prompts_->prompts.errors().isEmpty());
}

void TestChartWindow::saveToUnwritablePlaceReportsAndChangesNothing()
{
    fillLog(1);
    w_->edDataDa->setDate(dt::toDate(D));
    w_->edDataA->setDate(dt::toDate(D));
    w_->btnCalcoloCDSperGraficoClick();
    w_->chDoor->setChecked(true);
    const QList<bool> boxes = boxStates(*w_);
    const QCPRange x = w_->Grafico->xAxis->range();

    // A "folder" that is a file: nothing can be created below it.
    QFile blocker(dir_->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    prompts_->prompts.answerFile(dir_->filePath(QStringLiteral("blocker/grafico.jpg")));
    QTest::mouseClick(w_->btnSalvaGrafico, Qt::LeftButton);
    QCOMPARE(prompts_->prompts.errors().size(), 1);
    QVERIFY(prompts_->prompts.errors()[0].contains(QStringLiteral("blocker/grafico.jpg")));
    QCOMPARE(boxStates(*w_), boxes);
    QCOMPARE(w_->Grafico->xAxis->range(), x);
    QCOMPARE(w_->cdsGrafico->recordCount(), 2880);
    QCOMPARE(QDir(dir_->path()).entryList({"*.jpg"}, QDir::Files), QStringList());
}

QTEST_MAIN(TestChartWindow)
#include "test_chart_window.moc"
