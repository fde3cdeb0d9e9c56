#include "ExcursionContext.h"

#include "DateTime.h"

#include <algorithm>
#include <cmath>

namespace gl::evidence {

bool hasContext(EpisodeKind k) { return isTemperatureKind(k); }

ExcursionContext excursionContext(const Evidence &e, const std::vector<ConfigChange> &changes, int64_t windowS)
{
    ExcursionContext c;
    c.windowS = windowS;
    using Source = ContextItem::Source;
    for (size_t i = 0; i < e.episodes.size(); ++i)
        if (!hasContext(e.episodes[i].kind))
            c.items.push_back({Source::Episode, int(i), e.episodes[i].start, e.episodes[i].end});
    for (size_t i = 0; i < e.gaps.size(); ++i) c.items.push_back({Source::Gap, int(i), e.gaps[i].from, e.gaps[i].to});
    for (size_t i = 0; i < changes.size(); ++i)
        c.items.push_back({Source::Change, int(i), changes[i].at, changes[i].at});
    // Each source is in time order already; items that start together keep
    // the order episodes, gaps, changes.
    std::stable_sort(c.items.begin(), c.items.end(),
                     [](const ContextItem &x, const ContextItem &y) { return x.start < y.start; });

    // Excursions come by start, so their windows open later and later: one
    // sweep over the items. `spanning` holds those begun before the current
    // window that may still reach into it (a handful: episodes of one kind
    // never overlap each other).
    const double window = double(windowS) / 86400.0;
    c.offsets.assign(e.episodes.size() + 1, 0);
    size_t next = 0;
    std::vector<int> spanning;
    for (size_t i = 0; i < e.episodes.size(); ++i) {
        c.offsets[i] = int(c.refs.size());
        const Episode &ep = e.episodes[i];
        if (!hasContext(ep.kind)) continue;
        const double lo = ep.start - window, hi = ep.end;
        while (next < c.items.size() && c.items[next].start < lo) spanning.push_back(int(next++));
        std::erase_if(spanning, [&](int k) { return c.items[size_t(k)].end < lo; });
        c.refs.insert(c.refs.end(), spanning.begin(), spanning.end());
        for (size_t k = next; k < c.items.size() && c.items[k].start <= hi; ++k) c.refs.push_back(int(k));
    }
    c.offsets[e.episodes.size()] = int(c.refs.size());
    return c;
}

QString contextKindName(const ContextItem &item, const Evidence &e)
{
    switch (item.source) {
    case ContextItem::Source::Episode:
        return kindName(e.episodes[size_t(item.index)].kind);
    case ContextItem::Source::Gap:
        return QStringLiteral("gap");
    case ContextItem::Source::Change:
        break;
    }
    return QStringLiteral("change");
}

QString configFieldLabel(const QString &field)
{
    const bool b = field.endsWith(u"_B");
    const QStringView base = QStringView(field).left(b ? field.size() - 2 : field.size());
    const QString label = base == u"setpoint"        ? QStringLiteral("Set point")
                          : base == u"high_temp_lim" ? QStringLiteral("Limite alto")
                                                     : QStringLiteral("Limite basso");
    return label + (b ? QStringLiteral(" VANO B") : QStringLiteral(" VANO A"));
}

namespace {
QString shown(const ContextFormat &f, const QString &italian) { return f.translate ? f.translate(italian) : italian; }

QString timeText(double at, const ContextFormat &f)
{
    const QDateTime t = dt::toDateTime(at);
    const QString clock = t.toString(f.seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    if (f.day >= 0 && std::floor(at) == std::floor(f.day)) return clock;
    return t.toString(QStringLiteral("dd/MM/yyyy ")) + clock;
}
} // namespace

QString contextText(const ContextItem &item, const Evidence &e, const std::vector<ConfigChange> &changes,
                    const ContextFormat &format)
{
    switch (item.source) {
    case ContextItem::Source::Episode: {
        const Episode &ep = e.episodes[size_t(item.index)];
        QString text = shown(format, kindLabel(ep.kind)) + QLatin1Char(' ') + timeText(ep.start, format) +
                       QStringLiteral(" (") + dt::formatDuration(ep.durationS) + QLatin1Char(')');
        if (!ep.codes.empty()) {
            QStringList codes;
            for (const int32_t code : ep.codes) codes << QString::number(code);
            text += QLatin1Char(' ') + shown(format, QStringLiteral("codici %1")).arg(codes.join(QStringLiteral(", ")));
        }
        return text;
    }
    case ContextItem::Source::Gap: {
        const Gap &g = e.gaps[size_t(item.index)];
        return shown(format, QStringLiteral("Nessun dato")) + QLatin1Char(' ') + timeText(g.from, format) +
               QStringLiteral(" (") + dt::formatDuration(g.seconds) + QLatin1Char(')');
    }
    case ContextItem::Source::Change:
        break;
    }
    const ConfigChange &ch = changes[size_t(item.index)];
    return shown(format, configFieldLabel(ch.field)) + QLatin1Char(' ') + timeText(ch.at, format) +
           QStringLiteral(" (") + QString::number(ch.from, 'f', 1) + QStringLiteral(" \u2192 ") +
           QString::number(ch.to, 'f', 1) + QLatin1Char(')');
}

QString contextSummary(std::span<const int> refs, const ExcursionContext &c, const Evidence &e,
                       const std::vector<ConfigChange> &changes, const ContextFormat &format)
{
    QStringList parts;
    for (const int k : refs) parts << contextText(c.items[size_t(k)], e, changes, format);
    return parts.join(QStringLiteral("; "));
}

} // namespace gl::evidence
