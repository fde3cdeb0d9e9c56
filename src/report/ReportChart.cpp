#include "ReportChart.h"

#include "ChartSeries.h"
#include "ChartTable.h"
#include "ChartTableBuild.h"

#include <qcustomplot.h>

namespace gl::report {

ReportChart::ReportChart(MemTable &log, double from, double to, const QStringList &title,
                         const std::vector<bool> &active, bool compartmentB)
    : table_(chart::makeChartTable()), plot_(std::make_unique<QCustomPlot>())
{
    const int pos = log.recNo();
    chart::buildChartTable(log, *table_, from, to);
    if (pos >= 0) log.moveTo(pos);

    chart_ = new chart::ChartPlot(plot_.get(), table_.get());
    const auto &defs = chart::chartSeries();
    std::vector<bool> on(size_t(chart::kSeriesCount));
    for (int i = 0; i < chart::kSeriesCount; ++i)
        on[size_t(i)] = active.empty() ? defs[size_t(i)].activeAtStart : (size_t(i) < active.size() && active[size_t(i)]);
    if (active.empty() && compartmentB)
        for (const char *name : chart::compartmentBSelectionBoxes())
            on[size_t(chart::checkBoxByName(QString::fromLatin1(name))->series)] = true;
    // Each series read once: the shown ones by reload, those switched on after it when they are.
    chart_->setTitleLines(title);
    for (int i = 0; i < chart::kSeriesCount; ++i)
        if (!on[size_t(i)]) chart_->setActive(i, false);
    chart_->reload();
    for (int i = 0; i < chart::kSeriesCount; ++i)
        if (on[size_t(i)]) chart_->setActive(i, true);
}

ReportChart::~ReportChart() = default;

int ReportChart::rows() const { return table_->recordCount(); }

void ReportChart::paint(QCPPainter &p, const QRectF &r)
{
    // One plot pixel per point of the page: the chart's fonts keep their
    // sizes, and adaptive sampling keeps a year of readings to a few points
    // per column of the page.
    const int w = int(r.width()), h = int(r.height());
    plot_->resize(w, h);
    chart_->unzoom();
    p.save();
    p.translate(r.topLeft());
    plot_->toPainter(&p, w, h);
    p.restore();

}

} // namespace gl::report
