/*
 * Turns per-row states into closed row ranges, and time gaps into text. Both stateBands()
 * overloads hand runs() a test for a single row, so the scan itself is written once.
 */
#include "ChartBands.h"

#include "DateTime.h"

#include <cmath>

namespace gl::chart {

namespace {
// `start` is the first row of the open run, or -1 when none is open. States 0,1,1,0,1 give {1,2}
// and {4,4}.
template <class Holds>
std::vector<Band> runs(int count, Holds holds)
{
    std::vector<Band> out;
    int start = -1;
    for (int pos = 0; pos < count; ++pos) {
        const bool h = holds(pos);
        if (h && start < 0) start = pos;
        if (!h && start >= 0) {
            out.push_back({start, pos - 1});
            start = -1;
        }
    }
    // A run that reaches the last row meets no row to end it, so it is closed here.
    if (start >= 0) out.push_back({start, count - 1});
    return out;
}
} // namespace

std::vector<Band> stateBands(std::span<const double> values)
{
    return runs(int(values.size()), [&](int pos) { return values[size_t(pos)] >= 1.0; }); // NaN compares false
}

std::vector<Band> stateBands(const MemTable &chart, int field)
{
    const std::vector<int32_t> &rows = chart.order();
    return runs(int(rows.size()), [&](int pos) {
        const int row = rows[size_t(pos)];
        // The null test comes first, so the number of a null cell is not compared.
        return !chart.isNullAt(row, field) && chart.floatAt(row, field) >= 1.0;
    });
}

QString gapLabel(const QString &prefix, const Gap &g)
{
    const QDateTime a = dt::toDateTime(g.from), b = dt::toDateTime(g.to);
    const QString format = a.date() == b.date() ? QStringLiteral("HH:mm") : QStringLiteral("dd/MM HH:mm");
    return prefix + QLatin1Char(' ') + a.toString(format) + QStringLiteral(" - ") + b.toString(format);
}

} // namespace gl::chart
