#include "Evidence.h"

#include "DateTime.h"
#include "EpisodeKind.h"
#include "EpisodeSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <span>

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

// The run of one kind while it lasts (which kinds have one: a bit mask beside).
struct Run {
    int firstPos = 0;
    double start = 0;
    int readings = 0;
    std::optional<double> peak;
    std::vector<int32_t> codes;
};

// Readings a block holds: each field of a block is read at once.
constexpr int kBlock = 4096;

// The tenths from -3276.8 to 3276.7 as doubles (t / 10.0), by t + 32768.
const double *tenthValues()
{
    static const std::vector<double> values = [] {
        std::vector<double> v(65536);
        for (size_t i = 0; i < v.size(); ++i) v[i] = (int(i) - 32768) / 10.0;
        return v;
    }();
    return values.data();
}

// Mean, extremes and (for compartments) the sum MKT needs, of one sensor.
// Readings are tenths of a degree nearly always: those are counted per value
// and each distinct value's exponential is taken once at the end.
struct Accumulator {
    int n = 0;
    double sum = 0;
    double kineticSum = 0;        // of the values that are not whole tenths
    std::vector<uint32_t> tenths; // kinetic: readings per tenth, from -3276.8 on
    Extreme min, max;

    explicit Accumulator(bool kinetic)
    {
        if (kinetic) tenths.assign(65536, 0);
    }
    // One block's pass: the block's values x[j] (NaN: no reading), dated data[j].
    struct Pass {
        Accumulator &acc;
        const double *x;
        double lo = std::numeric_limits<double>::infinity(), hi = -lo; // a NaN never wins
        int loAt = -1, hiAt = -1; // the first reading with that value; an equal one later does not count
        int m = 0;
        double s = acc.sum;
        uint32_t *counts = acc.tenths.empty() ? nullptr : acc.tenths.data();
        const double *values = tenthValues();

        void step(int j)
        {
            const double v = x[j];
            const bool ok = v == v;
            m += ok;
            s += ok ? v : 0.0;
            if (v < lo) lo = v, loAt = j;
            if (v > hi) hi = v, hiAt = j;
            if (!counts || !ok) return;
            // Rounded to the nearest by the 2^52 + 2^51 trick; a far value takes 0's, which it never equals.
            const double c = std::fabs(v) <= 3276.7 ? v : 0.0;
            const int32_t index = int32_t((c * 10.0 + 0x1.8p52) - 0x1.8p52) + 32768;
            if (values[index] == v) [[likely]]
                ++counts[size_t(index)];
            else acc.kineticSum += std::exp(-10000.0 / (v + 273.15));
        }
        void finish(const double *data, int count)
        {
            acc.sum = s;
            if (m == 0) return;
            // Only infinities never beat the starting extremes: their first reading then.
            if (loAt < 0) loAt = int(std::find(x, x + count, lo) - x);
            if (hiAt < 0) hiAt = int(std::find(x, x + count, hi) - x);
            if (acc.n == 0 || lo < acc.min.value) acc.min = {x[loAt], data[loAt]};
            if (acc.n == 0 || hi > acc.max.value) acc.max = {x[hiAt], data[hiAt]};
            acc.n += m;
        }
    };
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
        double k = kineticSum;
        for (size_t i = 0; i < tenths.size(); ++i)
            if (tenths[i]) k += tenths[i] * std::exp(-10000.0 / (tenthValues()[i] + 273.15));
        const double mkt = 10000.0 / -std::log(k / n) - 273.15;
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
    const auto it =
        std::partition_point(order.begin(), order.end(), [&](int32_t row) { return t.floatAt(row, data) < day; });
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

namespace {

// One block of readings, each field read for the whole block at once. A
// null reading is NaN (it satisfies no comparison), a null door, blackout
// or event 0 (not an episode value), a null Data the zero date-time.
struct Block {
    double data[kBlock], s1[kBlock], high[kBlock], low[kBlock], ts1[kBlock], ts2[kBlock], s1B[kBlock], highB[kBlock],
        lowB[kBlock];
    int32_t door[kBlock], blackout[kBlock], eventsA[kBlock], eventsMonitor[kBlock], doorB[kBlock], eventsB[kBlock];
    uint8_t hasB[kBlock];
    uint16_t on[kBlock]; // the kinds whose condition each reading satisfies, a bit per kind

    void read(const MemTable &t, const Fields &f, const int32_t *rows, int n)
    {
        constexpr double none = std::numeric_limits<double>::quiet_NaN();
        const std::pair<int, double *> reals[] = {{f.s1, s1},   {f.high, high}, {f.low, low},     {f.ts1, ts1},
                                                  {f.ts2, ts2}, {f.s1B, s1B},   {f.highB, highB}, {f.lowB, lowB}};
        const std::pair<int, int32_t *> ints[] = {{f.door, door},       {f.blackout, blackout},
                                                  {f.eventsA, eventsA}, {f.eventsMonitor, eventsMonitor},
                                                  {f.doorB, doorB},     {f.eventsB, eventsB}};
        const QString compartmentB = QStringLiteral("02");
        // Rows loaded in index order lie one after the other in storage: read them as a stretch.
        if (rows[n - 1] - rows[0] == n - 1 &&
            std::adjacent_find(rows, rows + n, [](int32_t x, int32_t y) { return y != x + 1; }) == rows + n) {
            t.readFloats(f.data, rows[0], n, data, 0.0);
            for (const auto &[field, out] : reals) t.readFloats(field, rows[0], n, out, none);
            for (const auto &[field, out] : ints) t.readInts(field, rows[0], n, out, 0);
            t.readTextEquals(f.addressB, rows[0], n, compartmentB, hasB);
            return;
        }
        for (int j = 0; j < n; ++j) {
            const int row = rows[j];
            data[j] = t.floatAt(row, f.data);
            for (const auto &[field, out] : reals) out[j] = t.isNullAt(row, field) ? none : t.floatAt(row, field);
            for (const auto &[field, out] : ints) out[j] = t.intAt(row, field);
            t.readTextEquals(f.addressB, row, 1, compartmentB, hasB + j);
        }
    }
};

// A value that takes part: not null and a number (a NaN is no reading).
inline bool usable(double v) { return v == v; }

} // namespace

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
    unsigned active = 0; // bit k: a run of kind k is open
    Accumulator a(true), b(true), ts1(false), ts2(false);
    bool seenB = false;

    const auto close = [&](int k, double endData, int lastPos, bool open) {
        Run &r = runs[size_t(k)];
        Episode ep;
        ep.kind = EpisodeKind(k);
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

    // Further apart than the threshold, in days with room for the rounding to whole seconds.
    const double gapDays = (double(options.gapS) + 0.5) / kSecondsPerDay * (1 - 1e-12);
    double prevData = 0;
    auto block = std::make_unique<Block>();
    for (int from = begin; from < end; from += kBlock) {
        const int n = std::min(end - from, kBlock);
        Block &k = *block;
        k.read(cdsLog, f, order.data() + from, n);
        // Compartment B's values count only on its own readings.
        bool anyB = false;
        for (int j = 0; j < n; ++j) {
            anyB |= k.hasB[j] != 0;
            if (!k.hasB[j]) k.s1B[j] = std::numeric_limits<double>::quiet_NaN();
        }
        seenB = seenB || anyB;
        // The condition of each kind, a bit per kind in their order, in loops the
        // compiler can make wide. A null (NaN) reading or limit satisfies no
        // comparison: null limits or a null S1 give no excursion.
        uint16_t *on = k.on;
        for (int j = 0; j < n; ++j)
            on[j] = uint16_t(
                devicelog::isEpisodeValue(k.door[j]) | (k.hasB[j] && devicelog::isEpisodeValue(k.doorB[j])) << 1 |
                devicelog::isEpisodeValue(k.blackout[j]) << 2 | devicelog::isEpisodeValue(k.eventsA[j]) << 3 |
                (k.hasB[j] && devicelog::isEpisodeValue(k.eventsB[j])) << 4 |
                devicelog::isEpisodeValue(k.eventsMonitor[j]) << 5);
        for (int j = 0; j < n; ++j) {
            const bool limits = k.low[j] < k.high[j];
            on[j] |= uint16_t((limits && k.s1[j] > k.high[j]) << 6 | (limits && k.s1[j] < k.low[j]) << 7);
        }
        for (int j = 0; j < n; ++j) {
            const bool limits = k.lowB[j] < k.highB[j];
            on[j] |= uint16_t((limits && k.s1B[j] > k.highB[j]) << 8 | (limits && k.s1B[j] < k.lowB[j]) << 9);
        }
        // Gaps: whether the block has a candidate at all, then the seconds of those.
        int candidates = from > begin && k.data[0] - prevData > gapDays;
        for (int j = 1; j < n; ++j) candidates += k.data[j] - k.data[j - 1] > gapDays;
        const bool anyGap = candidates > 0;
        for (int j = 0; anyGap && j < n; ++j) {
            const double before = j ? k.data[j - 1] : prevData;
            if ((j || from > begin) && k.data[j] - before > gapDays) {
                const int64_t apart = secondsBetween(before, k.data[j]);
                if (apart > options.gapS) {
                    e.gaps.push_back({before, k.data[j], apart});
                    e.gapTotalS += apart;
                    e.longestGapS = std::max(e.longestGapS, apart);
                }
            }
        }
        prevData = k.data[n - 1];

        // The runs: only readings that satisfy a condition or end a run need a look.
        for (int j = 0; j < n; ++j) {
            if (!(on[j] | active)) [[likely]]
                continue;
            const int pos = from + j;
            const double data = k.data[j];
            const bool okS1 = usable(k.s1[j]);
            const bool okS1B = usable(k.s1B[j]);
            for (int kind = 0; kind < kEpisodeKindCount; ++kind) {
                const unsigned bit = 1u << kind;
                Run &r = runs[size_t(kind)];
                if (!(on[j] & bit)) {
                    if (active & bit) {
                        close(kind, data, pos - 1, false);
                        active &= ~bit;
                    }
                    continue;
                }
                if (!(active & bit)) {
                    r.firstPos = pos;
                    r.start = data;
                    active |= bit;
                }
                ++r.readings;
                switch (EpisodeKind(kind)) {
                case EpisodeKind::EventsA:
                case EpisodeKind::EventsB:
                case EpisodeKind::EventsMonitor: {
                    const int32_t c = kind == int(EpisodeKind::EventsA)   ? k.eventsA[j]
                                      : kind == int(EpisodeKind::EventsB) ? k.eventsB[j]
                                                                          : k.eventsMonitor[j];
                    if (std::find(r.codes.begin(), r.codes.end(), c) == r.codes.end()) r.codes.push_back(c);
                    break;
                }
                case EpisodeKind::LowA:
                case EpisodeKind::LowB: {
                    const double v = kind == int(EpisodeKind::LowA) ? k.s1[j] : k.s1B[j];
                    if (!r.peak || v < *r.peak) r.peak = v;
                    break;
                }
                default: { // the highest S1 of the compartment (A for a blackout)
                    const bool isB = kind == int(EpisodeKind::DoorB) || kind == int(EpisodeKind::HighB);
                    if (isB ? okS1B : okS1) {
                        const double v = isB ? k.s1B[j] : k.s1[j];
                        if (!r.peak || v > *r.peak) r.peak = v;
                    }
                }
                }
            }
        }
        // The four sensors side by side: each sum's additions wait on each other in
        // reading order, the others' work fits in beside them.
        Accumulator::Pass pa{a, k.s1}, pb{b, k.s1B}, p1{ts1, k.ts1}, p2{ts2, k.ts2};
        for (int j = 0; j < n; ++j) pa.step(j), pb.step(j), p1.step(j), p2.step(j);
        pa.finish(k.data, n), pb.finish(k.data, n), p1.finish(k.data, n), p2.finish(k.data, n);
    }
    for (int kind = 0; kind < kEpisodeKindCount; ++kind)
        if (active & (1u << kind)) close(kind, prevData, end - 1, true);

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
