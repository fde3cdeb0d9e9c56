#pragma once
// Checks and limits of the chart's ranges: the date range "Creo Grafico" is
// asked for, and the part of the reading axis in view.
#include <QString>
#include <optional>

namespace gl::chart {

// The (Italian) reason a date range is refused, or nothing: a range whose
// end comes before its start.
std::optional<QString> rangeRefusal(double startDate, double endDate);

// The most readings the chart takes on its own after an import (a year at
// 30 s and some days): a year with every series stays within the memory a
// chart may take. Longer logs are charted a range at a time with "Creo Grafico".
constexpr int kAutoChartMaxReadings = 1100000;
// The (Italian) reason an import of `readings` is not charted at once, or nothing.
std::optional<QString> autoChartRefusal(int readings);

struct KeyRange {
    double lower;
    double upper;
    bool operator==(const KeyRange &) const = default;
};

// The reading axis over the whole table: first to last reading (one reading
// either side when there are fewer than two).
KeyRange fullKeyRange(int rowCount);

// `r` kept within the first and last reading: a view that runs past an end is
// shifted back with its width kept; one wider than the table is the whole table.
KeyRange clampKeyRange(KeyRange r, int rowCount);

// Zooms `r` by `factor` (below 1 narrows) about `centre`, clamped as above and
// never narrower than `minWidth` readings.
KeyRange zoomKeyRange(KeyRange r, double centre, double factor, int rowCount, double minWidth = 10);

// A regional date format with its year in four digits ("dd/MM/yy" becomes
// "dd/MM/yyyy"), for the date editors.
QString fourDigitYearFormat(const QString &format);

} // namespace gl::chart
