#pragma once
// What the chart draws from the evidence of the log: the time the charted
// readings spent above the high limit or below the low limit, per
// compartment, as runs of chart rows the plot shades, and the logging gaps
// between charted readings. The same excursions and gaps the episode list
// and the report show, not counted again here.
#include "ChartBands.h"
#include "Evidence.h"
#include "MemTable.h"

#include <array>
#include <vector>

namespace gl::chart {

enum class Excursion { HighA, LowA, HighB, LowB };
constexpr int kExcursionCount = 4;

struct ExcursionBands {
    std::array<std::vector<Band>, kExcursionCount> bands;
    const std::vector<Band> &of(Excursion e) const { return bands[size_t(e)]; }
};

// The excursion episodes of `e` (computed over `log` as it is now) on the
// rows of `chart`, a stretch of `log` built by buildChartTable; parts outside
// the stretch are cut off.
ExcursionBands excursionBands(const evidence::Evidence &e, const MemTable &log, const MemTable &chart);

// The gaps of `e` between two charted readings, at the chart's rows.
std::vector<Gap> gapsOnChart(const evidence::Evidence &e, const MemTable &chart);

struct ChartEvidence {
    ExcursionBands excursions;
    std::vector<Gap> gaps;
};

// Computes the evidence of the chart's date range and takes the above.
ChartEvidence chartEvidence(const MemTable &log, const MemTable &chart, double startDate, double endDate);

// The limit series whose showing shows the shading of `e` (HightTempLim for HighA ...).
int limitSeriesOf(Excursion e);

} // namespace gl::chart
