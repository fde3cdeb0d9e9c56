#include "ChartReadout.h"

#include "ChartSeries.h"
#include "DateTime.h"

#include <algorithm>
#include <cmath>

namespace gl::chart {

int nearestRow(double key, int rowCount, double visibleLower, double visibleUpper)
{
    if (rowCount <= 0 || !std::isfinite(key)) return -1;
    // The 1e-9 keeps a reading in view when rounding puts the edge a hair past it, such as a lower
    // edge of 3.0000000001.
    const double lo = std::max(0.0, std::ceil(visibleLower - 1e-9));
    const double hi = std::min(double(rowCount - 1), std::floor(visibleUpper + 1e-9));
    if (lo > hi) return -1;
    // Clamping after rounding keeps the result in view: with 2.4 .. 7.6 visible, key 2.1 rounds to
    // 2 but gives 3. The check above ensures lo <= hi, which std::clamp requires.
    return int(std::clamp(std::round(key), lo, hi));
}

QString readoutTime(const MemTable &chart, int row)
{
    return dt::formatShortDateTime(chart.floatAt(chart.rowAt(row), chart.fieldByName(u"Data")));
}

std::vector<ReadoutLine> readoutLines(const MemTable &chart, int row, const std::vector<int> &shown,
                                      const QStringList &names)
{
    std::vector<ReadoutLine> out;
    const int storage = chart.rowAt(row);
    // Compartment B's blackout field is a number on every reading that has compartment B.
    const bool hasB = !chart.isNullAt(storage, chart.fieldByName(u"assenza_rete_B"));
    for (int s : shown) {
        const SeriesDef &d = chartSeries()[size_t(s)];
        const int f = chart.fieldByName(QString::fromLatin1(d.field));
        QString value;
        if (chart.isNullAt(storage, f)) {
            // A marker field is null where nothing was set; a line where the reading has no value.
            const bool unset = seriesRole(s) == SeriesRole::State && (hasB || !isCompartmentBSeries(s));
            // A compartment B state reads "0" only when the reading has that compartment;
            // otherwise it gets the dash, like a missing measurement.
            value = unset ? QStringLiteral("0") : QStringLiteral("\u2014");
        } else {
            const int decimals = chart.field(f).type == FieldType::Integer ? 0 : 1;
            double v = chart.floatAt(storage, f);
            if (std::abs(v) < 0.05) v = 0; // no "-0.0"
            value = QString::number(v, 'f', decimals);
            const QString unit = seriesUnit(s);
            if (!unit.isEmpty()) value += (unit == QLatin1String("%") ? QString() : QStringLiteral(" ")) + unit;
        }
        out.push_back({s, names.value(s), value});
    }
    return out;
}

QStringList excursionReadout(const ExcursionNotes &notes, int row, const std::function<bool(Excursion)> &shown,
                             const std::function<QString(const QString &)> &translate)
{
    QStringList lines;
    const auto tr = [&](const QString &italian) { return translate ? translate(italian) : italian; };
    evidence::ContextFormat format;
    format.translate = translate;
    format.seconds = true;
    for (const ExcursionNotes::Note &n : notes.notes) {
        if (n.first > row) break;
        if (n.last < row || (shown && !shown(n.kind))) continue;
        const evidence::Episode &ep = notes.evidence.episodes[n.episode];
        format.day = ep.start;
        lines << tr(evidence::kindLabel(ep.kind)) + QLatin1Char(' ') +
                     dt::toDateTime(ep.start).toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" (") +
                     dt::formatDuration(ep.durationS) + QLatin1Char(')');
        const std::span<const int> refs = notes.context.of(n.episode);
        if (refs.empty()) continue;
        lines << tr(QStringLiteral("Contesto")) + QLatin1Char(':');
        for (const int k : refs)
            lines << QStringLiteral("  ") + evidence::contextText(notes.context.items[size_t(k)], notes.evidence,
                                                                  notes.evidence.changes, format);
    }
    return lines;
}

} // namespace gl::chart
