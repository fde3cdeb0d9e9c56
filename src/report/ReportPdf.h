#pragma once
// The PDF report: A4 portrait pages with the report's blocks, the chart as
// vector graphics, and a footer with the program, the generation date-time
// and "n / N". Written through QPdfWriter to a temporary file beside the
// target and renamed over it once complete. Needs a QApplication (the chart
// is a widget, never shown; the offscreen platform will do).
#include "ReportChart.h"
#include "ReportContent.h"
#include "ReportRegister.h"
#include "Work.h"

#include <QString>

namespace gl::report {

struct ReportResult {
    int pages = 0;
    int records = 0; // readings in the range
    int episodes = 0;
    int64_t registerId = 0; // the report's row in the register; 0 when not registered
};

// Writes the report of `r` to `path`; throws UserError when the file cannot
// be written (an existing file is then left as it was). `r.log`'s cursor is
// put back where it was.
// With `reg`, the report is entered in the register: its number is taken
// first (the PDF's metadata and its "Verifica" block carry it), the row is
// appended once the file is complete and kept once it took its place; a
// failure anywhere leaves the register as it was.
// With `prepared`, its evidence and chart rows are taken instead of being
// made here. `progress` hears of each page painted, and may stop the report
// there (WorkStopped: nothing written, nothing registered).
struct ReportPrepared;
ReportResult writeReport(const ReportRequest &r, const QString &path, record::ReportRegister *reg = nullptr,
                         ReportPrepared *prepared = nullptr, const WorkProgress &progress = {});

// The parts of a report that take long, made beforehand on any thread (they
// only read the log, which nothing may change meanwhile): the evidence of
// the range and the chart's rows.
struct ReportPrepared {
    evidence::Evidence evidence;
    ReportChartRows chart;
};
// `start` is reportChartStart's, taken where the log lives (its cursor stays
// where it is). Nullopt when `progress` asked it to stop.
chart::ChartRowsStart reportChartStart(const ReportRequest &r);
std::optional<ReportPrepared> prepareReport(const ReportRequest &r, const chart::ChartRowsStart &start,
                                            const WorkProgress &progress);

} // namespace gl::report
