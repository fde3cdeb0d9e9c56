#include "Evidence.h"

#include "DateTime.h"
#include "EpisodeCounters.h"
#include "EpisodeSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace gl::evidence {

namespace {

struct KindInfo {
    EpisodeKind kind;
    const char *name;
    const char *search; // the episode search's kind for the same field (nullptr: temperatures)
    bool compartmentB;
};

constexpr std::array<KindInfo, kEpisodeKindCount> kKinds{{
    {EpisodeKind::DoorA, "door_A", "door", false},
    {EpisodeKind::DoorB, "door_B", "door_B", true},
    {EpisodeKind::Blackout, "blackout", "assenza_rete", false},
    {EpisodeKind::EventsA, "events_A", "eventi_A", false},
    {EpisodeKind::EventsB, "events_B", "eventi_B", true},
    {EpisodeKind::EventsMonitor, "events_monitor", "eventi_monitor", false},
    {EpisodeKind::HighA, "high_A", nullptr, false},
    {EpisodeKind::LowA, "low_A", nullptr, false},
    {EpisodeKind::HighB, "high_B", nullptr, true},
    {EpisodeKind::LowB, "low_B", nullptr, true},
}};

const KindInfo &info(EpisodeKind k) { return kKinds[size_t(k)]; }

constexpr double kSecondsPerDay = 86400.0;
int64_t secondsBetween(double from, double to) { return std::llround((to - from) * kSecondsPerDay); }

// The run of one kind while it lasts.
struct Run {
    bool active = false;
    int firstPos = 0;
    double start = 0;
    int readings = 0;
    std::optional<double> peak;
    std::vector<int32_t> codes;
};

// Mean, extremes and (for compartments) the sum MKT needs, of one sensor.
struct Accumulator {
    int n = 0;
    double sum = 0;
    double kineticSum = 0;
    Extreme min, max;

    void add(double v, double at, bool kinetic)
    {
        if (n == 0) {
            min = max = {v, at};
        } else {
            if (v < min.value) min = {v, at};
            if (v > max.value) max = {v, at};
        }
        ++n;
        sum += v;
        if (kinetic) kineticSum += std::exp(-10000.0 / (v + 273.15));
    }
    void fill(SensorStats &s) const
    {
        s.readings = n;
        if (n == 0) return;
        s.min = min;
        s.max = max;
        s.mean = sum / n;
    }
    void fill(CompartmentStats &s) const
    {
        fill(static_cast<SensorStats &>(s));
        if (n == 0) return;
        const double mkt = 10000.0 / -std::log(kineticSum / n) - 273.15;
        // Values at or below absolute zero (a broken probe) leave no such temperature.
        if (std::isfinite(mkt)) s.mkt = mkt;
    }
};

// The fields one reading is looked at through.
struct Fields {
    int data, s1, high, low, door, blackout, eventsA, eventsMonitor, ts1, ts2;
    int addressB, s1B, highB, lowB, doorB, eventsB;

    explicit Fields(const MemTable &t)
    {
        const auto f = [&](const char *n) { return t.fieldByName(QString::fromLatin1(n)); };
        const auto searched = [&](const char *kind) {
            return t.fieldByName(QString::fromLatin1(devicelog::episodeKind(QString::fromLatin1(kind)).field));
        };
        data = f("Data");
        s1 = f("s1");
        high = f("high_temp_lim");
        low = f("low_temp_lim");
        door = searched("door");
        blackout = searched("assenza_rete");
        eventsA = searched("eventi_A");
        eventsMonitor = searched("eventi_monitor");
        ts1 = f("TS1");
        ts2 = f("TS2");
        addressB = f("address_B");
        s1B = f("s1_B");
        highB = f("high_temp_lim_B");
        lowB = f("low_temp_lim_B");
        doorB = searched("door_B");
        eventsB = searched("eventi_B");
    }
};

// The first index position whose Data is on or after `day` (Data leads the index).
int lowerBound(const MemTable &t, const std::vector<int32_t> &order, int data, double day)
{
    const auto it = std::partition_point(order.begin(), order.end(),
                                         [&](int32_t row) { return t.floatAt(row, data) < day; });
    return int(it - order.begin());
}

} // namespace

QString kindName(EpisodeKind k) { return QString::fromLatin1(info(k).name); }

std::optional<EpisodeKind> kindFromName(QStringView name)
{
    for (const KindInfo &k : kKinds)
        if (name == QLatin1String(k.name)) return k.kind;
    return std::nullopt;
}

bool isTemperatureKind(EpisodeKind k) { return info(k).search == nullptr; }
bool isEventKind(EpisodeKind k)
{
    return k == EpisodeKind::EventsA || k == EpisodeKind::EventsB || k == EpisodeKind::EventsMonitor;
}
bool isCompartmentB(EpisodeKind k) { return info(k).compartmentB; }

QString eventFamily(EpisodeKind k)
{
    if (!isEventKind(k)) return {};
    return QString::fromLatin1(devicelog::episodeKind(QString::fromLatin1(info(k).search)).family);
}

Evidence computeEvidence(const MemTable &cdsLog, const EvidenceOptions &options)
{
    const Fields f(cdsLog);
    Evidence e;
    e.options = options;

    const std::vector<int32_t> &order = cdsLog.order();
    const int begin = options.from ? lowerBound(cdsLog, order, f.data, dt::fromDate(*options.from)) : 0;
    const int end = options.to ? lowerBound(cdsLog, order, f.data, dt::fromDate(*options.to) + 1.0) : int(order.size());
    if (begin >= end) {
        applyAlarmDelay(e, options.delayS);
        return e;
    }

    std::array<Run, kEpisodeKindCount> runs;
    Accumulator a, b, ts1, ts2;
    bool seenB = false;
    const QString compartmentB = QStringLiteral("02");
    QString lastAddress; // address_B texts repeat: most readings compare by their shared data
    bool lastWasB = false;

    const auto close = [&](EpisodeKind k, double endData, int lastPos, bool open) {
        Run &r = runs[size_t(k)];
        Episode ep;
        ep.kind = k;
        ep.start = r.start;
        ep.end = endData;
        ep.durationS = secondsBetween(r.start, endData);
        ep.readings = r.readings;
        ep.open = open;
        ep.peak = r.peak;
        ep.codes = std::move(r.codes);
        ep.firstPos = r.firstPos;
        ep.lastPos = lastPos;
        e.episodes.push_back(std::move(ep));
        r = Run();
    };
    // One reading of kind k: `on` says whether it satisfies the condition.
    const auto step = [&](EpisodeKind k, bool on, int pos, double data) -> Run * {
        Run &r = runs[size_t(k)];
        if (!on) {
            if (r.active) close(k, data, pos - 1, false);
            return nullptr;
        }
        if (!r.active) {
            r.active = true;
            r.firstPos = pos;
            r.start = data;
        }
        ++r.readings;
        return &r;
    };
    const auto peakMax = [](Run *r, const std::optional<double> &v) {
        if (r && v && (!r->peak || *v > *r->peak)) r->peak = v;
    };
    const auto peakMin = [](Run *r, const std::optional<double> &v) {
        if (r && v && (!r->peak || *v < *r->peak)) r->peak = v;
    };
    const auto code = [](Run *r, int32_t c) {
        if (r && std::find(r->codes.begin(), r->codes.end(), c) == r->codes.end()) r->codes.push_back(c);
    };
    const auto number = [&](int row, int field) -> std::optional<double> {
        if (cdsLog.isNullAt(row, field)) return std::nullopt;
        return cdsLog.floatAt(row, field);
    };
    const auto flag = [&](int row, int field, int32_t *value) {
        if (cdsLog.isNullAt(row, field)) return false;
        *value = cdsLog.intAt(row, field);
        return devicelog::isEpisodeValue(*value);
    };
    // Above / below the limits, when limits are configured (low below high).
    const auto excursion = [](const std::optional<double> &s, const std::optional<double> &lo,
                              const std::optional<double> &hi, bool *above, bool *below) {
        *above = *below = false;
        if (!s || !lo || !hi || !(*lo < *hi)) return;
        *above = *s > *hi;
        *below = *s < *lo;
    };

    double prevData = 0;
    for (int pos = begin; pos < end; ++pos) {
        const int row = order[size_t(pos)];
        const double data = cdsLog.floatAt(row, f.data);
        if (pos > begin) {
            const int64_t apart = secondsBetween(prevData, data);
            if (apart > options.gapS) {
                e.gaps.push_back({prevData, data, apart});
                e.gapTotalS += apart;
                e.longestGapS = std::max(e.longestGapS, apart);
            }
        }
        prevData = data;

        bool hasB = false;
        if (!cdsLog.isNullAt(row, f.addressB)) {
            const QString address = cdsLog.textAt(row, f.addressB);
            if (address.constData() != lastAddress.constData() || address.size() != lastAddress.size()) {
                lastWasB = address == compartmentB;
                lastAddress = address;
            }
            hasB = lastWasB;
        }
        seenB = seenB || hasB;

        const std::optional<double> s1 = number(row, f.s1);
        int32_t v = 0;
        peakMax(step(EpisodeKind::DoorA, flag(row, f.door, &v), pos, data), s1);
        std::optional<double> s1B;
        if (hasB) s1B = number(row, f.s1B);
        peakMax(step(EpisodeKind::DoorB, hasB && flag(row, f.doorB, &v), pos, data), s1B);
        peakMax(step(EpisodeKind::Blackout, flag(row, f.blackout, &v), pos, data), s1);
        bool on = flag(row, f.eventsA, &v);
        code(step(EpisodeKind::EventsA, on, pos, data), v);
        on = hasB && flag(row, f.eventsB, &v);
        code(step(EpisodeKind::EventsB, on, pos, data), v);
        on = flag(row, f.eventsMonitor, &v);
        code(step(EpisodeKind::EventsMonitor, on, pos, data), v);

        bool above = false, below = false;
        excursion(s1, number(row, f.low), number(row, f.high), &above, &below);
        peakMax(step(EpisodeKind::HighA, above, pos, data), s1);
        peakMin(step(EpisodeKind::LowA, below, pos, data), s1);
        if (hasB) excursion(s1B, number(row, f.lowB), number(row, f.highB), &above, &below);
        else above = below = false;
        peakMax(step(EpisodeKind::HighB, above, pos, data), s1B);
        peakMin(step(EpisodeKind::LowB, below, pos, data), s1B);

        if (s1) a.add(*s1, data, true);
        if (s1B) b.add(*s1B, data, true);
        if (const auto t = number(row, f.ts1)) ts1.add(*t, data, false);
        if (const auto t = number(row, f.ts2)) ts2.add(*t, data, false);
    }
    for (const KindInfo &k : kKinds)
        if (runs[size_t(k.kind)].active) close(k.kind, prevData, end - 1, true);

    e.records = end - begin;
    e.from = cdsLog.floatAt(order[size_t(begin)], f.data);
    e.to = prevData;
    a.fill(e.a);
    if (seenB) {
        e.b.emplace();
        b.fill(*e.b);
    }
    ts1.fill(e.monitor.ts1);
    ts2.fill(e.monitor.ts2);
    // Runs close in the order they end; the list goes by start, then kind.
    std::stable_sort(e.episodes.begin(), e.episodes.end(), [](const Episode &x, const Episode &y) {
        return x.start != y.start ? x.start < y.start : x.kind < y.kind;
    });
    applyAlarmDelay(e, options.delayS);
    return e;
}

void applyAlarmDelay(Evidence &e, int64_t delayS)
{
    e.options.delayS = delayS;
    const auto reset = [](CompartmentStats &s) {
        s.timeAboveS = s.timeBelowS = 0;
        s.alarms = 0;
        s.longestAlarmS = 0;
        s.firstAlarmAt.reset();
    };
    reset(e.a);
    if (e.b) reset(*e.b);
    for (Episode &ep : e.episodes) {
        ep.alarm = false;
        if (!isTemperatureKind(ep.kind)) continue;
        CompartmentStats *s = isCompartmentB(ep.kind) ? (e.b ? &*e.b : nullptr) : &e.a;
        if (!s) continue;
        const bool high = ep.kind == EpisodeKind::HighA || ep.kind == EpisodeKind::HighB;
        (high ? s->timeAboveS : s->timeBelowS) += ep.durationS;
        ep.alarm = ep.durationS >= delayS;
        if (!ep.alarm) continue;
        ++s->alarms;
        s->longestAlarmS = std::max(s->longestAlarmS, ep.durationS);
        if (!s->firstAlarmAt) s->firstAlarmAt = ep.start; // the list goes by start
    }
}

} // namespace gl::evidence
