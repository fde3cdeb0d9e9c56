#include "ChartPage.h"

#include "ChartEvidence.h"
#include "ChartExport.h"
#include "ChartLink.h"
#include "ChartPlot.h"
#include "ChartRange.h"
#include "ChartTable.h"
#include "ChartTableBuild.h"
#include "DateTime.h"
#include "Errors.h"
#include "Prompts.h"
#include "SettingsFolder.h"
#include "ViewsSuspended.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace gl::chart {

ChartPage::ChartPage(cabinet::Cabinet &cabinet, MemTable &table, QWidget *parent)
    : QWidget(parent), cabinet_(cabinet), log_(cabinet.log()), table_(table)
{
    // A profile or delay chosen on "Episodi" judges the bands shown too; a
    // new folder leaves nothing built to judge.
    connect(&cabinet, &cabinet::Cabinet::settingsChanged, this, [this] { judgeBuiltRange(); });
    connect(&cabinet, &cabinet::Cabinet::loaded, this, [this] { builtRange_.reset(); });
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);

    auto *top = new QHBoxLayout;
    Grafico = new QCustomPlot(this);
    Grafico->setObjectName(QStringLiteral("Grafico"));
    chartPlot = new ChartPlot(Grafico, &table_);
    top->addWidget(Grafico, 1);

    // The series check boxes, by group box, each in a left and a right column.
    auto *panel = new QWidget(this);
    auto *pv = new QVBoxLayout(panel);
    pv->setContentsMargins(2, 0, 2, 0);
    QGridLayout *grids[3];
    const std::pair<QGroupBox * ChartPage::*, const char *> groups[3] = {
        {&ChartPage::gbGraficoVanoA, "gbGraficoVanoA"},
        {&ChartPage::gbGraficoVanoB, "gbGraficoVanoB"},
        {&ChartPage::gbGraficoMonitor, "gbGraficoMonitor"},
    };
    for (int g = 0; g < 3; ++g) {
        auto *box = new QGroupBox(groupCaption(BoxGroup(g)), panel);
        box->setObjectName(QLatin1String(groups[g].second));
        this->*groups[g].first = box;
        grids[g] = new QGridLayout(box);
        pv->addWidget(box);
    }
    pv->addStretch(1);
    for (int i = 0; i < kSeriesCount; ++i) {
        const CheckBoxDef &d = chartCheckBoxes()[size_t(i)];
        auto *box = new QCheckBox(QString::fromLatin1(d.caption), panel);
        box->setObjectName(QLatin1String(d.name));
        box->setChecked(chartSeries()[size_t(d.series)].activeAtStart);
        grids[int(d.group)]->addWidget(box, d.row, d.column);
        chartBoxes[size_t(i)] = box;
        connect(box, &QCheckBox::toggled, this, [this, i] { gl::guarded([&] { chartBoxClick(i); }); });
    }
    top->addWidget(panel);
    v->addLayout(top, 1);

    auto *bar = new QWidget(this);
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

    // A click on the chart moves the log's cursor there; a double click also says so.
    connect(chartPlot, &ChartPlot::rowClicked, this, [this](int row) { rowToLogCursor(row); });
    connect(chartPlot, &ChartPlot::rowDoubleClicked, this, [this](int row) {
        if (rowToLogCursor(row)) emit readingActivated();
    });
}

void ChartPage::setTranslation(std::function<QString(const QString &)> translate)
{
    translate_ = std::move(translate);
    chartPlot->setTranslator(translate_);
}

void ChartPage::setProductCode(std::function<QString()> productCode) { productCode_ = std::move(productCode); }

QCheckBox *ChartPage::chartBox(const char *name) const
{
    const auto &defs = chartCheckBoxes();
    for (size_t i = 0; i < defs.size(); ++i)
        if (qstrcmp(defs[i].name, name) == 0) return chartBoxes[i];
    throw gl::UserError(QStringLiteral("Check box %1 missing").arg(QLatin1String(name)));
}

QDateEdit *ChartPage::makeDateEditor(QWidget *bar, QHBoxLayout *h, const QString &name)
{
    // A date without time, four-digit years, with a clear and a today button.
    // A cleared editor shows nothing and yields the zero date, 30/12/1899.
    auto *ed = new QDateEdit(bar);
    ed->setObjectName(name);
    ed->setCalendarPopup(true);
    ed->setDisplayFormat(fourDigitYearFormat(QLocale::system().dateFormat(QLocale::ShortFormat)));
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

bool ChartPage::rowToLogCursor(int row)
{
    const int pos = logPositionOfChartRow(log_, table_, row);
    if (pos < 0) return false;
    log_.moveTo(pos);
    return true;
}

void ChartPage::markLogCursor() { chartPlot->setMarkedRow(chartRowOfLogPosition(log_, log_.recNo(), table_)); }

void ChartPage::chartEpisode(double start, double end, int firstPos)
{
    if (chartRowOfLogPosition(log_, firstPos, table_) < 0) createChart();
    if (firstPos >= 0 && firstPos < log_.recordCount()) log_.moveTo(firstPos);
    const KeyRange view = episodeKeyRange(table_, start, end);
    chartPlot->showKeyRange(view.lower, view.upper);
    markLogCursor(); // within the view: it stays as set
}

void ChartPage::chartLoadedRange()
{
    // What "Creo Grafico" over the date editors' range would show, leaving the
    // log's cursor where the import left it.
    if (const auto refusal = autoChartRefusal(log_.recordCount())) {
        chartPlot->setMessage(*refusal);
        return;
    }
    const int pos = log_.recNo();
    createChart();
    if (pos >= 0) log_.moveTo(pos);
}

QString ChartPage::titleText() const { return chartPlot->titleText(); }

void ChartPage::setTitleLines(const QStringList &lines) { chartPlot->setTitleLines(lines); }

void ChartPage::reload() { chartPlot->reload(); }

void ChartPage::chartBoxClick(int index)
{
    chartPlot->setActive(chartCheckBoxes()[size_t(index)].series, chartBoxes[size_t(index)]->isChecked());
}

void ChartPage::compartmentBSelection()
{
    // Checking a box that was unchecked runs its handler too, which sets the
    // same series: either way the series ends up active.
    for (const char *name : compartmentBSelectionBoxes()) {
        QCheckBox *box = chartBox(name);
        box->setChecked(true);
        chartPlot->setActive(checkBoxByName(QString::fromLatin1(name))->series, box->isChecked());
    }
}

void ChartPage::createChart()
{
    const double from = gl::dt::fromDate(edDataDa->date());
    const double to = gl::dt::fromDate(edDataA->date());
    // A range that ends before it starts is refused, table and chart as they were.
    if (const auto refusal = rangeRefusal(from, to)) {
        chartPlot->setMessage(*refusal);
        return;
    }
    // The log's index and first reading are set here; the rows are copied
    // into a table apart, judged and the active series read by the runner,
    // which nothing of the log changes meanwhile; the chart takes them here.
    const int cursorBefore = log_.recNo();
    const ChartRowsStart start = chartRowsStart(log_, from, to);
    std::vector<int> active;
    for (int i = 0; i < kSeriesCount; ++i)
        if (chartPlot->isActive(i)) active.push_back(i);
    const evidence::EvidenceOptions rules = cabinet_.evidenceOptions();
    const std::unique_ptr<MemTable> rows = makeChartTable();
    std::optional<int> end;
    ChartEvidence evidence;
    std::vector<PreparedSeries> series;
    const bool done = run_([&](const WorkProgress &progress) {
        end = copyChartRows(log_, start, *rows, progress);
        if (!end) return false;
        evidence = chartEvidence(log_, *rows, from, to, rules);
        std::optional<std::vector<PreparedSeries>> read = prepareSeries(*rows, active, progress);
        if (!read) return false;
        series = std::move(*read);
        return true;
    });
    if (!done) {
        if (cursorBefore >= 0 && log_.recNo() != cursorBefore) log_.moveTo(cursorBefore);
        return;
    }
    chartPlot->setMessage(QString());
    setTitleLines(chartTitleLines(productCode_ ? productCode_() : QString(), from, to));
    chartPlot->setBuilt(true);
    {
        ViewsSuspended suspended{&table_};
        table_.takeRows(*rows);
    }
    placeLogAfterChartRows(log_, *end);
    builtRange_.emplace(from, to);
    chartPlot->setEvidence(evidence);
    chartPlot->reload(std::move(series));
}

void ChartPage::judgeBuiltRange()
{
    if (!builtRange_) return;
    chartPlot->setEvidence(
        chartEvidence(log_, table_, builtRange_->first, builtRange_->second, cabinet_.evidenceOptions()));
}

std::optional<QString> ChartPage::saveImage()
{
    const auto req = imageSaveRequest(gl::dt::fromDate(edDataDa->date()), gl::dt::fromDate(edDataA->date()));
    const std::optional<QString> path = gl::prompts().saveFile(req);
    if (!path) return std::nullopt;
    const QString target = withImageExtension(*path);
    gl::refuseSettingsFolderTarget(target);
    chartPlot->saveImage(target, image());
    return target;
}

QImage ChartPage::image()
{
    // Titled with what the picture shows (a zoomed view its own stretch), and
    // which cabinet and when underneath.
    const QCPRange x = Grafico->xAxis->range();
    const QString range =
        shownRangeText(table_, x.lower, x.upper, gl::dt::fromDate(edDataDa->date()), gl::dt::fromDate(edDataA->date()));
    const QString code = productCode_ ? productCode_() : QString();
    const QString footer = imageFooterText(code, QDateTime::currentDateTime(), [this](const QString &italian) {
        return translate_ ? translate_(italian) : italian;
    });
    return chartPlot->captionedImage({code, range}, footer, kMinImageWidth);
}

void ChartPage::unzoom() { chartPlot->unzoom(); }

QStringList ChartPage::seriesTitles() const { return chartPlot->titles(); }

void ChartPage::setSeriesTitle(int index, const QString &title) { chartPlot->setTitle(index, title); }

} // namespace gl::chart
