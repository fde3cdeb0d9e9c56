#pragma once
// The read-out under the pointer: which reading is nearest to a place on the
// reading axis, and the values the shown series have there.
#include "ChartEvidence.h"
#include "MemTable.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace gl::chart {

// The chart row nearest to `key` on the reading axis among the rows in view
// ([visibleLower, visibleUpper] clipped to the table); -1 when none is in view.
int nearestRow(double key, int rowCount, double visibleLower, double visibleUpper);

struct ReadoutLine {
    int series;
    QString name;  // the series' legend text
    QString value; // "4.2 °C", "1", "—" where the series has no value
};

// Date-time of the row, regional short format with seconds.
QString readoutTime(const MemTable &chart, int row);
// One line per series of `shown` (indexes in list order); `names` are the
// legend texts of all 27 series.
std::vector<ReadoutLine> readoutLines(const MemTable &chart, int row, const std::vector<int> &shown,
                                      const QStringList &names);

// What the read-out adds on an excursion band whose shading is shown: for
// each excursion episode over `row`, its kind, start and duration, then what
// happened around it ("Contesto"), an item a line; the texts through
// `translate` (none: Italian).
QStringList excursionReadout(const ExcursionNotes &notes, int row, const std::function<bool(Excursion)> &shown,
                             const std::function<QString(const QString &)> &translate = {});

} // namespace gl::chart
