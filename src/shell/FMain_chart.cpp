// The page "Grafici": the window runs its buttons and ties it to the readings
// grid (the log's cursor) and to the page control.
#include "FMain.h"

#include "DatiPage.h"

#include "ChartPage.h"
#include "ChartPlot.h"
#include "OutsideText.h"
#include "Prompts.h"
#include "WaitCursor.h"

#include <QPushButton>

void TFRM_Main::buildPageGrafici()
{
    pageGrafici->setTranslation([this](const QString &italian) { return traduciTesto(italian); });
    // The chart's title and picture name the cabinet as the header shows it.
    pageGrafici->setProductCode([this] { return gl::ui::outsideText(pageDati->lbProductCodeLetto); });
    // A year of readings takes a while to copy and read into the series: not on the window's thread.
    pageGrafici->setWorkRunner([this](const gl::Work &work) { return workApart(work); });
    onClick(pageGrafici->btnCalcoloCDSperGrafico, &TFRM_Main::btnCalcoloCDSperGraficoClick);
    onClick(pageGrafici->btnSalvaGrafico, &TFRM_Main::btnSalvaGraficoClick);
    onClick(pageGrafici->btnNoZoom, &TFRM_Main::btnNoZoomClick);

    // The chart and the readings grid follow each other: a double click on
    // the chart shows "Dati" on that reading, and the cursor's reading is
    // marked on the chart while it is shown.
    connect(pageGrafici, &gl::chart::ChartPage::readingActivated, this,
            [this] { PageControl1->setCurrentWidget(pageDati); });
    connect(cdsLog, &gl::MemTable::cursorMoved, this, [this] {
        if (PageControl1->currentWidget() == pageGrafici) pageGrafici->markLogCursor();
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == pageGrafici) pageGrafici->markLogCursor();
    });
}

void TFRM_Main::btnCalcoloCDSperGraficoClick()
{
    if (refusedWhileBusy()) return;
    gl::WaitCursor wait;
    pageGrafici->createChart();
}

void TFRM_Main::btnSalvaGraficoClick()
{
    if (const std::optional<QString> target = pageGrafici->saveImage()) showSaved(*target);
}

void TFRM_Main::btnNoZoomClick() { pageGrafici->unzoom(); }
