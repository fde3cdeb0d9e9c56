#pragma once
// "Creo Grafico" without the window: the title lines and the copy of a date
// range of the log table into the chart table.
#include "MemTable.h"
#include "Work.h"

#include <QStringList>
#include <optional>

namespace gl::chart {

// The chart title of a built chart: the product code, then
// "dd/mm/yyyy - dd/mm/yyyy" with the regional date separator.
QStringList chartTitleLines(const QString &productCode, double startDate, double endDate);

// Empties `chart` and fills it with the readings of `log` (index Data, Ora)
// from the first one dated on or after `startDate` up to and including the
// ones dated exactly `endDate` + 24 hours, reshaped for the chart (markers,
// battery volts, compartment-B fields only for address_B "02").
//
// The cursor of `log` is left where the copy stopped: on the first reading
// after the bound, or past the end (eof) when it ran off the end or no
// reading qualified. Views of both tables stay suspended during the copy and
// are resumed also when the copy throws.
void buildChartTable(MemTable &log, MemTable &chart, double startDate, double endDate);

// The same build in three steps, for a caller that copies on another thread:
// the log's index and first position set where the log lives, the copy
// anywhere (it only reads the log, which nothing may change meanwhile), then
// the log's cursor put where the copy stopped.
struct ChartRowsStart {
    int firstPos = -1; // the first reading on or after the start date; -1: none
    double bound = 0;  // the last date taken
};
// The log's cursor is left alone when the log is in Data, Ora order already.
ChartRowsStart chartRowsStart(MemTable &log, double startDate, double endDate);
// The position after the last row copied; nullopt when `progress` asked it to stop.
std::optional<int> copyChartRows(const MemTable &log, const ChartRowsStart &start, MemTable &chart,
                                 const WorkProgress &progress = {});
void placeLogAfterChartRows(MemTable &log, int endPos);

} // namespace gl::chart
