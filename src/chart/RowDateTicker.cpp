#include "RowDateTicker.h"

#include "DateTime.h"

#include <QLocale>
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
    const double rows = std::max(1.0, std::round(QCPAxisTicker::getTickStep(range)));
    // Readings come at a steady pace, so a step of a round time span (a
    // minute, an hour, a day) in rows makes labels fall on round times.
    const int n = table_->recordCount();
    if (n < 2) return rows;
    const double span = table_->floatAt(table_->rowAt(n - 1), field_) - table_->floatAt(table_->rowAt(0), field_);
    const double secondsPerRow = span * 86400.0 / (n - 1);
    if (!(secondsPerRow > 0)) return rows;
    static const double kNice[] = {30,    60,    120,   300,   600,    900,    1800,   3600,    7200,   10800,
                                   14400, 21600, 43200, 86400, 172800, 345600, 604800, 1209600, 2419200};
    const double wanted = rows * secondsPerRow;
    for (double nice : kNice)
        if (nice >= wanted) return std::max(1.0, std::round(nice / secondsPerRow));
    return std::max(1.0, std::round(std::ceil(wanted / 2419200.0) * 2419200.0 / secondsPerRow)); // whole 4 weeks
}

int RowDateTicker::getSubTickCount(double) { return 0; }

QString RowDateTicker::getTickLabel(double tick, const QLocale &, QChar, int)
{
    // Date above time: on one line a full date-time is wider than the space
    // between two ticks at the window's size, and neighbouring labels ran together.
    QString label = labelFor(tick);
    if (label.isEmpty()) return label;
    const double v = table_->floatAt(table_->rowAt(int(std::round(tick))), field_);
    const int datePart = int(QLocale::system().toString(dt::toDate(v), QLocale::ShortFormat).size());
    if (datePart < label.size() && label.at(datePart) == QLatin1Char(' ')) label[datePart] = QLatin1Char('\n');
    return label;
}

} // namespace gl::chart
