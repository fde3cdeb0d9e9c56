#pragma once
// What the chart draws from the evidence of the log: the time the charted
// readings spent above the high limit or below the low limit, per
// compartment, as runs of chart rows the plot shades, and the logging gaps
// between charted readings. The same excursions and gaps the episode list
// and the report show, not counted again here.
#include "ChartBands.h"
#include "Evidence.h"
#include "ExcursionContext.h"
#include "MemTable.h"

#include <array>
#include <memory>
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

// What the read-out says on an excursion band: each excursion episode of
// the charted range at its chart rows, with the evidence that holds it and
// what happened around it.
struct ExcursionNotes {
    struct Note {
        Excursion kind;
        int first = 0, last = 0; // chart rows, cut to the chart
        size_t episode = 0;      // in evidence.episodes
    };
    evidence::Evidence evidence;
    evidence::ExcursionContext context;
    std::vector<Note> notes; // by first row
};

struct ChartEvidence {
    ExcursionBands excursions;
    std::vector<Gap> gaps;
    std::shared_ptr<const ExcursionNotes> notes; // null before a chart is built
};

// Computes the evidence of the chart's date range by `rules` (limits,
// profile, delay; their range is the chart's) and takes the above.
ChartEvidence chartEvidence(const MemTable &log, const MemTable &chart, double startDate, double endDate,
                            const evidence::EvidenceOptions &rules = {});

// The limit series whose showing shows the shading of `e` (HightTempLim for HighA ...).
int limitSeriesOf(Excursion e);

} // namespace gl::chart
