// The page "Grafici": chart, series check boxes, date range and commands.
#include "SettingsFolder.h"
#include "FMain.h"

#include "OutsideText.h"

#include "ChartEvidence.h"
#include "ChartExport.h"
#include "ChartLink.h"
#include "ChartPlot.h"
#include "ChartRange.h"
#include "ChartSeries.h"
#include "ChartTableBuild.h"
#include "DateTime.h"
#include "Errors.h"
#include "Prompts.h"
#include "Translation.h"
#include "WaitCursor.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

QCheckBox *TFRM_Main::chartBox(const char *name) const
{
    const auto &defs = gl::chart::chartCheckBoxes();
    for (size_t i = 0; i < defs.size(); ++i)
        if (qstrcmp(defs[i].name, name) == 0) return chartBoxes[i];
    throw gl::UserError(QStringLiteral("Check box %1 missing").arg(QLatin1String(name)));
}

void TFRM_Main::buildPageGrafici()
{
    auto *v = new QVBoxLayout(pageGrafici);
    v->setContentsMargins(0, 0, 0, 0);

    auto *top = new QHBoxLayout;
    Grafico = new QCustomPlot(pageGrafici);
    Grafico->setObjectName(QStringLiteral("Grafico"));
    chartPlot = new gl::chart::ChartPlot(Grafico, cdsGrafico.get());
    top->addWidget(Grafico, 1);

    // The series check boxes, by group box, each in a left and a right column.
    auto *panel = new QWidget(pageGrafici);
    auto *pv = new QVBoxLayout(panel);
    pv->setContentsMargins(2, 0, 2, 0);
    using gl::chart::BoxGroup;
    QGridLayout *grids[3];
    const std::pair<QGroupBox * TFRM_Main::*, const char *> groups[3] = {
        {&TFRM_Main::gbGraficoVanoA, "gbGraficoVanoA"},
        {&TFRM_Main::gbGraficoVanoB, "gbGraficoVanoB"},
        {&TFRM_Main::gbGraficoMonitor, "gbGraficoMonitor"},
    };
    for (int g = 0; g < 3; ++g) {
        auto *box = new QGroupBox(gl::chart::groupCaption(BoxGroup(g)), panel);
        box->setObjectName(QLatin1String(groups[g].second));
        this->*groups[g].first = box;
        grids[g] = new QGridLayout(box);
        pv->addWidget(box);
    }
    pv->addStretch(1);
    for (int i = 0; i < gl::chart::kSeriesCount; ++i) {
        const gl::chart::CheckBoxDef &d = gl::chart::chartCheckBoxes()[size_t(i)];
        auto *box = new QCheckBox(QString::fromLatin1(d.caption), panel);
        box->setObjectName(QLatin1String(d.name));
        box->setChecked(gl::chart::chartSeries()[size_t(d.series)].activeAtStart);
        grids[int(d.group)]->addWidget(box, d.row, d.column);
        chartBoxes[size_t(i)] = box;
        connect(box, &QCheckBox::toggled, this, [this, i] { gl::guarded([&] { chartBoxClick(i); }); });
    }
    top->addWidget(panel);
    v->addLayout(top, 1);

    auto *bar = new QWidget(pageGrafici);
    auto *h = new QHBoxLayout(bar);
    h->addWidget(new QLabel(QStringLiteral("Data da"), bar));
    edDataDa = makeDateEditor(bar, h, QStringLiteral("edDataDa"));
    h->addWidget(new QLabel(QStringLiteral("al"), bar));
    edDataA = makeDateEditor(bar, h, QStringLiteral("edDataA"));
    btnCalcoloCDSperGrafico = new QPushButton(QStringLiteral("Creo Grafico"), bar);
    btnCalcoloCDSperGrafico->setObjectName(QStringLiteral("btnCalcoloCDSperGrafico"));
    btnSalvaGrafico = new QPushButton(QStringLiteral("Salva Grafico"), bar);
    btnSalvaGrafico->setObjectName(QStringLiteral("btnSalvaGrafico"));
    btnNoZoom = new QPushButton(QStringLiteral("No Zoom"), bar);
    btnNoZoom->setObjectName(QStringLiteral("btnNoZoom"));
    h->addWidget(btnCalcoloCDSperGrafico);
    h->addWidget(btnSalvaGrafico);
    h->addWidget(btnNoZoom);
    h->addStretch(1);
    v->addWidget(bar);
    const std::pair<QPushButton *, void (TFRM_Main::*)()> buttons[] = {
        {btnCalcoloCDSperGrafico, &TFRM_Main::btnCalcoloCDSperGraficoClick},
        {btnSalvaGrafico, &TFRM_Main::btnSalvaGraficoClick},
        {btnNoZoom, &TFRM_Main::btnNoZoomClick},
    };
    for (const auto &[button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, [this, handler] { gl::guarded([&] { (this->*handler)(); }); });

    // The chart and the readings grid follow each other: a click on the chart
    // moves the log's cursor there (a double click also shows "Dati"), and
    // the cursor's reading is marked on the chart while it is shown.
    connect(chartPlot, &gl::chart::ChartPlot::rowClicked, this, [this](int row) { chartRowToLogCursor(row); });
    connect(chartPlot, &gl::chart::ChartPlot::rowDoubleClicked, this, [this](int row) {
        if (chartRowToLogCursor(row)) PageControl1->setCurrentWidget(pageDati);
    });
    connect(cdsLog, &gl::MemTable::cursorMoved, this, [this] {
        if (PageControl1->currentWidget() == pageGrafici) markLogCursorOnChart();
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == pageGrafici) markLogCursorOnChart();
    });
    // The chart's texts are Italian in the code: translated into the language shown.
    chartPlot->setTranslator([this](const QString &italian) { return traduciTesto(italian); });
}

QDateEdit *TFRM_Main::makeDateEditor(QWidget *bar, QHBoxLayout *h, const QString &name)
{
    // A date without time, four-digit years, with a clear and a today button.
    // A cleared editor shows nothing and yields the zero date, 30/12/1899.
    auto *ed = new QDateEdit(bar);
    ed->setObjectName(name);
    ed->setCalendarPopup(true);
    ed->setDisplayFormat(gl::chart::fourDigitYearFormat(QLocale::system().dateFormat(QLocale::ShortFormat)));
    ed->setMinimumDate(gl::dt::toDate(0));
    ed->setSpecialValueText(QStringLiteral(" "));
    h->addWidget(ed);
    auto *clear = new QToolButton(bar);
    clear->setObjectName(QStringLiteral("btnSvuota_") + name);
    clear->setText(QStringLiteral("\u2715"));
    clear->setToolTip(QStringLiteral("Svuota"));
    auto *today = new QToolButton(bar);
    today->setObjectName(QStringLiteral("btnOggi_") + name);
    today->setText(QStringLiteral("Oggi"));
    today->setToolTip(QStringLiteral("Oggi"));
    h->addWidget(clear);
    h->addWidget(today);
    connect(clear, &QToolButton::clicked, ed, [ed] { ed->setDate(ed->minimumDate()); });
    connect(today, &QToolButton::clicked, ed, [ed] { ed->setDate(QDate::currentDate()); });
    return ed;
}

bool TFRM_Main::chartRowToLogCursor(int row)
{
    const int pos = gl::chart::logPositionOfChartRow(*cdsLog, *cdsGrafico, row);
    if (pos < 0) return false;
    cdsLog->moveTo(pos);
    return true;
}

void TFRM_Main::markLogCursorOnChart()
{
    chartPlot->setMarkedRow(gl::chart::chartRowOfLogPosition(*cdsLog, cdsLog->recNo(), *cdsGrafico));
}

void TFRM_Main::chartEpisode(double start, double end, int firstPos)
{
    if (gl::chart::chartRowOfLogPosition(*cdsLog, firstPos, *cdsGrafico) < 0) btnCalcoloCDSperGraficoClick();
    if (firstPos >= 0 && firstPos < cdsLog->recordCount()) cdsLog->moveTo(firstPos);
    const gl::chart::KeyRange view = gl::chart::episodeKeyRange(*cdsGrafico, start, end);
    chartPlot->showKeyRange(view.lower, view.upper);
    markLogCursorOnChart(); // within the view: it stays as set
}

void TFRM_Main::chartLoadedRange()
{
    // What "Creo Grafico" over the date editors' range would show, leaving the
    // log's cursor where the import left it.
    if (const auto refusal = gl::chart::autoChartRefusal(cdsLog->recordCount())) {
        chartPlot->setMessage(*refusal);
        return;
    }
    const int pos = cdsLog->recNo();
    btnCalcoloCDSperGraficoClick();
    if (pos >= 0) cdsLog->moveTo(pos);
}

QString TFRM_Main::chartTitleText() const { return chartPlot->titleText(); }

void TFRM_Main::setChartTitleLines(const QStringList &lines) { chartPlot->setTitleLines(lines); }

void TFRM_Main::chartReload() { chartPlot->reload(); }

void TFRM_Main::chartBoxClick(int index)
{
    chartPlot->setActive(gl::chart::chartCheckBoxes()[size_t(index)].series, chartBoxes[size_t(index)]->isChecked());
}

void TFRM_Main::compartmentBChartSelection()
{
    // Checking a box that was unchecked runs its handler too, which sets the
    // same series: either way the series ends up active.
    for (const char *name : gl::chart::compartmentBSelectionBoxes()) {
        QCheckBox *box = chartBox(name);
        box->setChecked(true);
        chartPlot->setActive(gl::chart::checkBoxByName(QString::fromLatin1(name))->series, box->isChecked());
    }
}

void TFRM_Main::btnCalcoloCDSperGraficoClick()
{
    gl::WaitCursor wait;
    const double from = gl::dt::fromDate(edDataDa->date());
    const double to = gl::dt::fromDate(edDataA->date());
    // A range that ends before it starts is refused, table and chart as they were.
    if (const auto refusal = gl::chart::rangeRefusal(from, to)) {
        chartPlot->setMessage(*refusal);
        return;
    }
    chartPlot->setMessage(QString());
    setChartTitleLines(gl::chart::chartTitleLines(gl::ui::outsideText(lbProductCodeLetto), from, to));
    chartPlot->setBuilt(true);
    try {
        chartPlot->setEvidence({});
        gl::chart::buildChartTable(*cdsLog, *cdsGrafico, from, to);
        chartPlot->setEvidence(gl::chart::chartEvidence(*cdsLog, *cdsGrafico, from, to));
    } catch (...) {
        chartReload(); // show what the table holds now, then report
        throw;
    }
    chartReload();
}

void TFRM_Main::btnSalvaGraficoClick()
{
    const auto req = gl::chart::imageSaveRequest(gl::dt::fromDate(edDataDa->date()), gl::dt::fromDate(edDataA->date()));
    const std::optional<QString> path = gl::prompts().saveFile(req);
    if (!path) return;
    const QString target = gl::chart::withImageExtension(*path);
    gl::refuseSettingsFolderTarget(target);
    chartPlot->saveImage(target);
    showSaved(target);
}

void TFRM_Main::btnNoZoomClick() { chartPlot->unzoom(); }

QStringList TFRM_Main::chartSeriesTitles() const { return chartPlot->titles(); }

void TFRM_Main::setChartSeriesTitle(int index, const QString &title) { chartPlot->setTitle(index, title); }
