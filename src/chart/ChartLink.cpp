/*
 * Maps between log positions, chart rows and time by binary search on Data. Several readings may
 * share an instant, so a reading is identified by its Data plus its ordinal among the equal ones.
 * Both tables must be ordered by Data for the searches to hold.
 */
#include "ChartLink.h"

#include <algorithm>

namespace gl::chart {

namespace {
// Positions in `t` (ordered by Data) whose Data equals `d`: [first, last).
std::pair<int, int> equalRange(const MemTable &t, int f, double d)
{
    const std::vector<int32_t> &rows = t.order();
    const auto lo =
        std::lower_bound(rows.begin(), rows.end(), d, [&](int32_t row, double v) { return t.floatAt(row, f) < v; });
    // When `d` is absent both ends stay equal and the range is empty.
    auto hi = lo;
    while (hi != rows.end() && t.floatAt(*hi, f) == d) ++hi;
    return {int(lo - rows.begin()), int(hi - rows.begin())};
}
} // namespace

int logPositionOfChartRow(const MemTable &log, const MemTable &chart, int row)
{
    if (row < 0 || row >= chart.recordCount()) return -1;
    const int fc = chart.fieldByName(u"Data"), fl = log.fieldByName(u"Data");
    const double d = chart.floatAt(chart.rowAt(row), fc);
    // Readings of the same instant keep their order in both tables.
    const auto [cFirst, cEnd] = equalRange(chart, fc, d);
    const auto [lFirst, lEnd] = equalRange(log, fl, d);
    // If chart rows 4 to 6 share an instant, row 6 has ordinal 2; with the log's equal range
    // starting at 104, it maps to 106.
    const int k = row - cFirst;
    // When the log holds fewer readings of that instant than the ordinal needs, the last of them
    // stands in.
    if (lFirst + k >= lEnd) return lFirst < lEnd ? lEnd - 1 : -1;
    (void)cEnd;
    return lFirst + k;
}

int chartRowOfLogPosition(const MemTable &log, int pos, const MemTable &chart)
{
    if (pos < 0 || pos >= log.recordCount()) return -1;
    const int fc = chart.fieldByName(u"Data"), fl = log.fieldByName(u"Data");
    const double d = log.floatAt(log.rowAt(pos), fl);
    const auto [lFirst, lEnd] = equalRange(log, fl, d);
    const auto [cFirst, cEnd] = equalRange(chart, fc, d);
    (void)lEnd;
    const int k = pos - lFirst;
    if (cFirst + k >= cEnd) return -1;
    return cFirst + k;
}

KeyRange episodeKeyRange(const MemTable &chart, double start, double end)
{
    // Data counts in days, so 10/1440 is ten minutes. A five-hour episode gets 30 minutes on each
    // side, a one-hour one gets ten rather than six.
    const double margin = std::max((end - start) / 10.0, 10.0 / 1440.0);
    const int f = chart.fieldByName(u"Data");
    const std::vector<int32_t> &rows = chart.order();
    const auto byData = [&](int32_t row, double v) { return chart.floatAt(row, f) < v; };
    const int first = int(std::lower_bound(rows.begin(), rows.end(), start - margin, byData) - rows.begin());
    const int last = int(std::upper_bound(rows.begin(), rows.end(), end + margin,
                                          [&](double v, int32_t row) { return v < chart.floatAt(row, f); }) -
                         rows.begin()) -
                     1;
    if (first > last) return fullKeyRange(chart.recordCount());
    // A single row would give a range of zero width, so the upper end is at least one row further
    // before clamping.
    return clampKeyRange({double(first), double(std::max(last, first + 1))}, chart.recordCount());
}

} // namespace gl::chart
