#pragma once
// Runs of chart rows the state lane and the gap bands draw, computed from the
// chart table alone so the tests and the window read the same bands.
#include "MemTable.h"

#include <QString>
#include <span>
#include <vector>

namespace gl::chart {

// Rows (positions of the chart table) from `first` to `last`, both included.
struct Band {
    int first;
    int last;
    bool operator==(const Band &) const = default;
};

// The runs of rows in which a state holds: a value of 1 or more. A null
// (a marker field where nothing was set, a compartment the reading lacks) and
// 0 (a blackout field without mains failure) do not hold.
std::vector<Band> stateBands(std::span<const double> values); // NaN stands for null
std::vector<Band> stateBands(const MemTable &chart, int field);

// A stretch without readings: between the reading at position `before` and
// the next one, more time passed than the logging pace explains.
struct Gap {
    int before;
    double from; // Data of the last reading before the gap
    double to;   // Data of the first reading after it
    bool operator==(const Gap &) const = default;
};

// "<prefix> 02:30 - 08:00"; with the day and month on both ends when the gap
// does not end on the day it began. `prefix` is the translated "nessun dato".
QString gapLabel(const QString &prefix, const Gap &g);

} // namespace gl::chart
