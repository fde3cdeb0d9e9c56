#include "ChartEvidence.h"

#include "ChartLink.h"
#include "DateTime.h"

#include <algorithm>

namespace gl::chart {

namespace {
// Excursion lists the alarm kinds in their own order.
static_assert(kExcursionCount == evidence::kAlarmKindCount);
std::optional<Excursion> excursionOf(evidence::EpisodeKind k)
{
    if (const std::optional<int> i = evidence::alarmKindIndex(k)) return Excursion(*i);
    return std::nullopt;
}
// Calls f(index, kind, first, last) for each excursion episode of e at the
// chart rows it covers (cut to the chart).
template <class F>
void forExcursionRows(const evidence::Evidence &e, const MemTable &log, const MemTable &chart, F &&f)
{
    const int rows = chart.recordCount();
    // The chart holds consecutive readings of the log from this position on.
    const int origin = logPositionOfChartRow(log, chart, 0);
    if (rows == 0 || origin < 0) return;
    for (size_t i = 0; i < e.episodes.size(); ++i) {
        const evidence::Episode &ep = e.episodes[i];
        const auto kind = excursionOf(ep.kind);
        if (!kind || ep.firstPos < 0) continue;
        const int first = std::max(0, ep.firstPos - origin), last = std::min(rows - 1, ep.lastPos - origin);
        if (first <= last) f(i, *kind, first, last);
    }
}
} // namespace

ExcursionBands excursionBands(const evidence::Evidence &e, const MemTable &log, const MemTable &chart)
{
    ExcursionBands out;
    forExcursionRows(e, log, chart, [&](size_t, Excursion kind, int first, int last) {
        std::vector<Band> &bands = out.bands[size_t(kind)];
        if (!bands.empty() && bands.back().last + 1 >= first) bands.back().last = std::max(bands.back().last, last);
        else bands.push_back({first, last});
    });
    return out;
}

std::vector<Gap> gapsOnChart(const evidence::Evidence &e, const MemTable &chart)
{
    std::vector<Gap> out;
    const int f = chart.fieldByName(u"Data");
    const std::vector<int32_t> &rows = chart.order();
    for (const evidence::Gap &g : e.gaps) {
        // Needs the chart's rows in ascending Data order.
        const auto it = std::lower_bound(rows.begin(), rows.end(), g.from,
                                         [&](int32_t row, double v) { return chart.floatAt(row, f) < v; });
        // The last charted reading of that instant is the one before the gap.
        auto before = it;
        while (before != rows.end() && std::next(before) != rows.end() &&
               chart.floatAt(*std::next(before), f) == g.from)
            ++before;
        // Dropped when the reading before the gap is not charted or is the chart's last row.
        if (before == rows.end() || std::next(before) == rows.end() || chart.floatAt(*before, f) != g.from) continue;
        // The very next row must be the reading that ends the gap, otherwise the gap is not
        // between two charted neighbours.
        if (chart.floatAt(*std::next(before), f) != g.to) continue;
        out.push_back({int(before - rows.begin()), g.from, g.to});
    }
    return out;
}

ChartEvidence chartEvidence(const MemTable &log, const MemTable &chart, double startDate, double endDate,
                            const evidence::EvidenceOptions &rules)
{
    if (chart.recordCount() == 0) return {};
    evidence::EvidenceOptions o = rules;
    o.from = dt::toDate(startDate);
    o.to = dt::toDate(endDate + 1); // the chart also takes the reading at exactly 24 hours after the end day
    auto notes = std::make_shared<ExcursionNotes>();
    notes->evidence = evidence::computeEvidence(log, o);
    const evidence::Evidence &e = notes->evidence;
    notes->context = evidence::excursionContext(e, e.changes);
    forExcursionRows(e, log, chart, [&](size_t i, Excursion kind, int first, int last) {
        notes->notes.push_back({kind, first, last, i});
    });
    return {excursionBands(e, log, chart), gapsOnChart(e, chart), std::move(notes)};
}

// The numbers are indices into chartSeries(), so they must change along with the order of that
// list.
int limitSeriesOf(Excursion e)
{
    switch (e) {
    case Excursion::HighA:
        return 10;
    case Excursion::LowA:
        return 11;
    case Excursion::HighB:
        return 19;
    case Excursion::LowB:
        break;
    }
    return 20;
}

} // namespace gl::chart
