#include "ReportChart.h"

#include "ChartEvidence.h"
#include "ChartSeries.h"
#include "ChartTable.h"
#include "ChartTableBuild.h"

#include <qcustomplot.h>

namespace gl::report {

namespace {
constexpr int kDrawnColumns = 4096;
} // namespace

std::vector<bool> reportChartSeries(const std::vector<bool> &active, bool compartmentB)
{
    const auto &defs = chart::chartSeries();
    std::vector<bool> on(size_t(chart::kSeriesCount));
    for (int i = 0; i < chart::kSeriesCount; ++i) {
        const bool state = defs[size_t(i)].kind == chart::SeriesKind::Point;
        on[size_t(i)] =
            active.empty() ? defs[size_t(i)].activeAtStart || state : (size_t(i) < active.size() && active[size_t(i)]);
    }
    if (active.empty() && compartmentB)
        for (const char *name : chart::compartmentBSelectionBoxes())
            on[size_t(chart::checkBoxByName(QString::fromLatin1(name))->series)] = true;
    return on;
}

std::optional<ReportChartRows> readReportChartRows(const MemTable &log, const chart::ChartRowsStart &start,
                                                   std::vector<bool> on, const WorkProgress &progress)
{
    ReportChartRows rows;
    rows.table = chart::makeChartTable();
    if (!chart::copyChartRows(log, start, *rows.table, progress)) return std::nullopt;
    std::vector<int> shown;
    for (int i = 0; i < chart::kSeriesCount; ++i)
        if (on[size_t(i)]) shown.push_back(i);
    // The page's chart is a picture: each series keeps the points it draws
    // (several per column of the plot as it is laid out).
    std::optional<std::vector<chart::PreparedSeries>> read =
        chart::prepareSeries(*rows.table, shown, progress, kDrawnColumns);
    if (!read) return std::nullopt;
    rows.series = std::move(*read);
    rows.on = std::move(on);
    return rows;
}

ReportChart::ReportChart(ReportChartRows rows, const MemTable &log, const evidence::Evidence &e,
                         const QStringList &title, const std::function<QString(const QString &)> &translate)
    : table_(std::move(rows.table)), plot_(std::make_unique<QCustomPlot>())
{
    chart_ = new chart::ChartPlot(plot_.get(), table_.get());
    if (translate) chart_->setTranslator(translate);
    // Each series read once, beforehand: the shown ones go in with the reload.
    chart_->setTitleLines(title);
    chart_->setBuilt(true);
    chart_->setEvidence({chart::excursionBands(e, log, *table_), chart::gapsOnChart(e, *table_)});
    chart_->reload(std::move(rows.series), rows.on);
}

ReportChart::~ReportChart() = default;

int ReportChart::rows() const { return table_->recordCount(); }

void ReportChart::paint(QCPPainter &p, const QRectF &r)
{
    // Laid out as on a screen of a window's width, then scaled onto the
    // page: the legend beside the plot leaves the time axis room for its
    // labels, and adaptive sampling keeps a year of readings to a few points
    // per column.
    constexpr double kScale = 0.72;
    const int w = int(r.width() / kScale), h = int(r.height() / kScale);
    plot_->resize(w, h);
    chart_->unzoom();
    p.save();
    p.translate(r.topLeft());
    p.scale(kScale, kScale);
    plot_->toPainter(&p, w, h);
    p.restore();
}

} // namespace gl::report
