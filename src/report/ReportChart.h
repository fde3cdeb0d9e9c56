#pragma once
// The report's chart: the window's chart (ChartPlot: series, limits, title)
// drawn for the report's range on a plot of its own, never shown, and
// painted into the PDF as vector graphics through QCustomPlot's painter
// export.
#include "ChartPlot.h"
#include "ChartTableBuild.h"
#include "Evidence.h"
#include "MemTable.h"

#include <QRectF>
#include <QStringList>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

class QCustomPlot;
class QCPPainter;

namespace gl::report {

// The chart's rows copied from the log and its shown series read, made on
// any thread: it only reads the log. What the plot is then given.
struct ReportChartRows {
    std::unique_ptr<MemTable> table;
    std::vector<bool> on; // the series shown
    std::vector<chart::PreparedSeries> series;
};
// The series shown: `active` by index; when empty, the chart's start
// selection, compartment B's when it has readings, and every state series.
std::vector<bool> reportChartSeries(const std::vector<bool> &active, bool compartmentB);
// The copy of `start` (chart::chartRowsStart of the log, on its thread)
// and the reading of the shown series; nullopt when asked to stop.
std::optional<ReportChartRows> readReportChartRows(const MemTable &log, const chart::ChartRowsStart &start,
                                                   std::vector<bool> on, const WorkProgress &progress);

class ReportChart {
public:
    // The chart of `rows` (readReportChartRows over `log`): a chart table of
    // its own. `e` is the evidence of that range (its excursions shaded, its
    // gaps marked). `translate` gives the chart's own texts (axis labels) in
    // the report's language.
    ReportChart(ReportChartRows rows, const MemTable &log, const evidence::Evidence &e, const QStringList &title,
                const std::function<QString(const QString &)> &translate);
    ~ReportChart();

    // Draws the chart to fill `r`, in the painter's units (points).
    void paint(QCPPainter &p, const QRectF &r);

    int rows() const;

private:
    std::unique_ptr<MemTable> table_;
    std::unique_ptr<QCustomPlot> plot_;
    chart::ChartPlot *chart_ = nullptr;
};

} // namespace gl::report
