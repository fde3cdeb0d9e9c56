#pragma once
// The chart table is a copy of a stretch of the log table in its Data, Ora
// order: these find a chart row's reading in the log and back, by Data.
#include "ChartRange.h"
#include "MemTable.h"

namespace gl::chart {

// The log position (index order) of the reading charted at chart position
// `row`; -1 when the log no longer holds it.
int logPositionOfChartRow(const MemTable &log, const MemTable &chart, int row);

// The chart position of the reading at log position `pos`; -1 when that
// reading is not charted.
int chartRowOfLogPosition(const MemTable &log, int pos, const MemTable &chart);

// The chart rows of a stretch of time with a margin on each side of a tenth
// of its length, at least ten minutes: how an episode from `start` to `end`
// is shown. The whole table when no charted reading falls in it.
KeyRange episodeKeyRange(const MemTable &chart, double start, double end);

} // namespace gl::chart
