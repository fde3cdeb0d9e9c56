#include "RowDateTicker.h"

#include "DateTime.h"

#include <cmath>

namespace gl::chart {

QString RowDateTicker::labelFor(double key) const
{
    const double pos = std::round(key);
    if (std::abs(key - pos) > 1e-6 || pos < 0 || pos >= table_->recordCount()) return {};
    return dt::formatShortDateTime(table_->floatAt(table_->rowAt(int(pos)), field_));
}

double RowDateTicker::getTickStep(const QCPRange &range)
{
    // Ticks only on rows: a label between two readings would have no date.
    return std::max(1.0, std::round(QCPAxisTicker::getTickStep(range)));
}

int RowDateTicker::getSubTickCount(double) { return 0; }

QString RowDateTicker::getTickLabel(double tick, const QLocale &, QChar, int) { return labelFor(tick); }

} // namespace gl::chart
