/*
 * Decides whether a date range or an import may be charted, and keeps the view of the reading axis
 * inside the table. zoomKeyRange() works out a new view and passes it to clampKeyRange(), which
 * takes its bounds from fullKeyRange(). Results depend on the arguments alone.
 */
#include "ChartRange.h"

#include <algorithm>

namespace gl::chart {

std::optional<QString> rangeRefusal(double startDate, double endDate)
{
    if (startDate > endDate) return QStringLiteral("Intervallo non valido: la data \"al\" precede \"Data da\"");
    return std::nullopt;
}

std::optional<QString> autoChartRefusal(int readings)
{
    if (readings <= kAutoChartMaxReadings) return std::nullopt;
    return QStringLiteral("Troppe letture per un solo grafico: scegliere un intervallo e premere \"Creo Grafico\"");
}

KeyRange fullKeyRange(int rowCount)
{
    if (rowCount >= 2) return {0, double(rowCount - 1)};
    return {-1, 1};
}

KeyRange clampKeyRange(KeyRange r, int rowCount)
{
    const KeyRange full = fullKeyRange(rowCount);
    const double width = r.upper - r.lower;
    // The form !(width > 0) also catches a NaN width, so that falls back to the full range just as
    // an empty or reversed view does.
    if (rowCount < 2 || !(width > 0) || width >= full.upper - full.lower) return full;
    if (r.lower < full.lower) return {full.lower, full.lower + width};
    if (r.upper > full.upper) return {full.upper - width, full.upper};
    return r;
}

KeyRange zoomKeyRange(KeyRange r, double centre, double factor, int rowCount, double minWidth)
{
    const KeyRange full = fullKeyRange(rowCount);
    double width = (r.upper - r.lower) * factor;
    width = std::max(width, std::min(minWidth, full.upper - full.lower));
    // The share keeps `centre` at the same place in the view: 0 .. 100 halved about 25 has share
    // 0.25 and becomes 12.5 .. 62.5.
    const double share = r.upper > r.lower ? std::clamp((centre - r.lower) / (r.upper - r.lower), 0.0, 1.0) : 0.5;
    const double lower = centre - width * share;
    return clampKeyRange({lower, lower + width}, rowCount);
}

QString fourDigitYearFormat(const QString &format)
{
    if (format.contains(QLatin1String("yyyy"))) return format;
    QString out = format;
    // "yy" is looked for before a single "y", because the last branch replaces each y and would
    // turn "yy" into eight letters.
    const int at = out.indexOf(QLatin1String("yy"));
    if (at >= 0) out.replace(at, 2, QStringLiteral("yyyy"));
    else if (!out.contains(QLatin1Char('y'))) out += QStringLiteral(" yyyy");
    else out.replace(QLatin1Char('y'), QStringLiteral("yyyy"));
    return out;
}

} // namespace gl::chart
