#include "Evidence.h"

#include "DateTime.h"
#include "EpisodeKind.h"
#include "EpisodeSearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <type_traits>

namespace gl::evidence {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMsPerDay = 86400000.0;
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

// A block holds its temperatures and limits as whole tenths straight from
// storage (the usual case: controllers write one decimal) or, when some value
// is not one, as doubles. A null is kNoTenths or NaN: neither is a reading.
constexpr int16_t kNoTenths = std::numeric_limits<int16_t>::min(); // storage's tenths lie within +-32767

template <class T>
struct Values;
template <>
struct Values<int16_t> {
    static constexpr int16_t none = kNoTenths;
    static bool null(int16_t v) { return v == kNoTenths; }
    static double real(int16_t v) { return v / 10.0; }
};
template <>
struct Values<double> {
    static constexpr double none = std::numeric_limits<double>::quiet_NaN();
    static bool null(double v) { return v != v; }
    static double real(double v) { return v; }
};

double kinetic(double celsius) { return std::exp(-10000.0 / (celsius + 273.15)); }

// The slot of tenths t in a count per tenth: t + 32768 (a null, kNoTenths, lands in slot 0).
inline size_t slotOf(int16_t t) { return uint16_t(t) ^ 0x8000u; }

// The plausible range as tenths, and as a test of either kind of value.
constexpr int16_t kPlausibleMinTenths = int16_t(kPlausibleMin * 10), kPlausibleMaxTenths = int16_t(kPlausibleMax * 10);
inline bool implausible(int16_t t) { return ((t < kPlausibleMinTenths) & (t > kNoTenths)) | (t > kPlausibleMaxTenths); }
inline bool implausible(double v) { return (v < kPlausibleMin) | (v > kPlausibleMax); } // NaN: false

// The time weights of MKT, in whole milliseconds: a reading's weight is
// known once the sensor's next reading comes, so each reading waits as the
// pending one. The weights are kept as a count per value (readings mostly
// come at one pace) for the median the last reading takes.
struct TimeWeights {
    int64_t capMs = 0;
    bool pending = false;
    double pendingAt = 0;
    int64_t total = 0;
    std::map<int64_t, int64_t> counts; // weight -> readings
    int64_t lastW = -1, lastCount = 0; // the run of equal weights not yet in `counts`

    void note(int64_t w, int64_t times = 1)
    {
        total += w * times;
        if (w == lastW) {
            lastCount += times;
            return;
        }
        if (lastCount) counts[lastW] += lastCount;
        lastW = w;
        lastCount = times;
    }
    int64_t weightTo(double at) const { return std::min(int64_t(std::llround((at - pendingAt) * kMsPerDay)), capMs); }
    // The median of the weights noted (the mean of the middle two for an even count); 0 when none.
    double median()
    {
        note(-2, 0); // the last run into counts
        int64_t n = 0;
        for (const auto &[w, c] : counts) n += c;
        if (n == 0) return 0;
        const int64_t lo = (n - 1) / 2, hi = n / 2;
        std::optional<int64_t> a;
        int64_t seen = 0;
        for (const auto &[w, c] : counts) {
            if (!a && seen + c > lo) a = w;
            if (seen + c > hi) return (double(*a) + double(w)) / 2;
            seen += c;
        }
        return double(*a);
    }
};

// The MKT weight in milliseconds (at most capMs) every step of a block's n
// readings has, -1 when they differ or there is no step. A step x (in ms)
// rounds to w when w - 0.5 <= x < w + 0.5 (to the cap when x >= cap - 0.5):
// a test of each step against two bounds, in a loop of doubles the compiler
// makes wide.
int64_t steadyWeight(const double *data, int n, int64_t capMs)
{
    if (n < 2) return -1;
    const int64_t w = std::min(int64_t(std::llround((data[1] - data[0]) * kMsPerDay)), capMs);
    const double lo = double(w) - 0.5, hi = w == capMs ? std::numeric_limits<double>::infinity() : double(w) + 0.5;
    double off = 0; // a flag kept as a double, as in the gaps' loop
    for (int j = 1; j < n; ++j) {
        const double x = (data[j] - data[j - 1]) * kMsPerDay;
        off = x < lo || x >= hi ? 1.0 : off;
    }
    return off == 0 ? w : -1;
}

// Mean, extremes and (for compartments) the sums MKT needs, of one sensor.
// Whole tenths, nearly every reading, are added as integers (exactly) and
// counted per value, each distinct value's exponential taken once at the end.
struct Accumulator {
    int n = 0;
    int64_t tenthSum = 0;         // of the values that are whole tenths, in tenths (kinetic: in counts)
    double otherSum = 0;          // of the others
    double otherKinetic = 0;      // their exp(-dH/R / T), for MKT with equal weights
    double otherWeighted = 0;     // their w * exp(-dH/R / T)
    std::vector<uint32_t> counts; // kinetic: readings per tenth, by slotOf
    // Kinetic: the weight of each reading counted is `usual` (the first weight
    // met: readings mostly come at one pace) plus, per tenth, by slotOf, the
    // milliseconds by which its readings' weights differ from it. A block at
    // that pace then costs no work per reading, and a log at one pace needs
    // no such array at all (it is taken at the first weight that differs).
    int64_t usual = -1;
    std::vector<int64_t> weights;
    TimeWeights time;
    int16_t pendingTenths = kNoTenths; // the pending reading's value: tenths, or
    double pendingValue = 0;           // (when pendingTenths is kNoTenths) this
    Extreme min, max;                  // once n > 0
    int dropped = 0;                   // implausible values
    double firstDroppedAt = 0;

    Accumulator(bool kinetic, int64_t gapS)
    {
        if (kinetic) {
            counts.assign(65536, 0);
            time.capMs = gapS * 1000;
        }
    }

    // Values outside the plausible range become nulls, counted.
    template <class T>
    void dropImplausible(T *x, const double *data, int count)
    {
        int bad = 0;
        for (int j = 0; j < count; ++j) bad += implausible(x[j]);
        if (bad == 0) [[likely]]
            return;
        for (int j = 0; j < count; ++j) {
            if (!implausible(x[j])) continue;
            if (dropped++ == 0) firstDroppedAt = data[j];
            x[j] = Values<T>::none;
        }
    }

    // The weight of the pending reading, now that the next one is at `at`.
    void weighPending(double at)
    {
        if (!time.pending) return;
        weighPendingAs(time.weightTo(at));
    }
    void weighPendingAs(int64_t w)
    {
        time.note(w);
        if (pendingTenths != kNoTenths) weighTenths(pendingTenths, w);
        else otherWeighted += double(w) * kinetic(pendingValue);
    }
    std::vector<int64_t> &adjustment()
    {
        if (weights.empty()) [[unlikely]]
            weights.assign(65536, 0);
        return weights;
    }
    void weighTenths(int16_t t, int64_t w)
    {
        if (usual < 0) usual = w;
        if (w != usual) adjustment()[slotOf(t)] += w - usual;
    }
    void pend(int16_t t, double v, double at)
    {
        time.pending = true;
        time.pendingAt = at;
        pendingTenths = t;
        pendingValue = v;
    }

    // A block's values x[j] (kNoTenths: no reading), dated data[j].
    void add(const int16_t *x, const double *data, int count, int64_t steady = -1)
    {
        // Loops of 16-bit lanes. One below each value, a null (the lowest
        // int16) wraps round to the highest and never is the lowest.
        int16_t below = std::numeric_limits<int16_t>::max(), hi = kNoTenths;
        for (int j = 0; j < count; ++j) {
            below = std::min(below, int16_t(x[j] - 1));
            hi = std::max(hi, x[j]);
        }
        int m = count;
        if (!counts.empty()) { // the counts give the sum at the end
            const uint32_t nulls = counts[0];
            for (int j = 0; j < count; ++j) ++counts[slotOf(x[j])];
            m -= int(counts[0] - nulls);
            weigh(x, data, count, m == count, steady);
        } else {
            int s = 0, nulls = 0; // a block's sum fits an int: 4096 * 32768
            for (int j = 0; j < count; ++j) {
                s += x[j];
                nulls += x[j] == kNoTenths;
            }
            m -= nulls;
            tenthSum += s - nulls * int(kNoTenths); // the nulls were added as values
        }
        if (m == 0) return;
        const int16_t lo = int16_t(below + 1);
        const int loAt = int(std::find(x, x + count, int16_t(lo)) - x);
        const int hiAt = int(std::find(x, x + count, int16_t(hi)) - x);
        note({lo / 10.0, data[loAt]}, {hi / 10.0, data[hiAt]}, m);
    }
    // The time weights of a block of tenths; `full`: no nulls in it.
    // `steady`: the weight every step of the block has (steadyWeight), -1 when they differ.
    void weigh(const int16_t *x, const double *data, int count, bool full, int64_t steady)
    {
        if (!full) { // reading by reading
            for (int j = 0; j < count; ++j) {
                if (x[j] == kNoTenths) continue;
                weighPending(data[j]);
                pend(x[j], 0, data[j]);
            }
            return;
        }
        weighPending(data[0]);
        const auto weightOf = [&](double step) {
            return std::min(int64_t(std::llround(step * kMsPerDay)), time.capMs);
        };
        if (steady >= 0) {
            time.note(steady, count - 1);
            if (usual < 0) usual = steady;
            if (steady != usual) {
                std::vector<int64_t> &adjust = adjustment();
                for (int j = 0; j + 1 < count; ++j) adjust[slotOf(x[j])] += steady - usual;
            }
        } else {
            for (int j = 0; j + 1 < count; ++j) {
                const int64_t w = weightOf(data[j + 1] - data[j]);
                time.note(w);
                weighTenths(x[j], w);
            }
        }
        pend(x[count - 1], 0, data[count - 1]);
    }
    // The same of values that may not be tenths (NaN: no reading), weighed one by one.
    void add(const double *x, const double *data, int count, int64_t /*steady*/ = -1)
    {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        int loAt = -1, hiAt = -1, m = 0;
        for (int j = 0; j < count; ++j) {
            const double v = x[j];
            if (v != v) continue;
            ++m;
            if (v < lo) lo = v, loAt = j;
            if (v > hi) hi = v, hiAt = j;
            int16_t t;
            const bool tenths = ColumnStore::asTenths(v, &t); // storage's rule
            if (tenths) {
                if (counts.empty()) tenthSum += t;
                else ++counts[slotOf(t)];
            } else {
                otherSum += v;
                if (!counts.empty()) otherKinetic += kinetic(v);
            }
            if (!counts.empty()) {
                weighPending(data[j]);
                pend(tenths ? t : kNoTenths, v, data[j]);
            }
        }
        if (m == 0) return;
        // Only infinities never beat the starting extremes: their first reading then.
        if (loAt < 0) loAt = int(std::find(x, x + count, lo) - x);
        if (hiAt < 0) hiAt = int(std::find(x, x + count, hi) - x);
        note({x[loAt], data[loAt]}, {x[hiAt], data[hiAt]}, m);
    }
    // A block's extremes and readings: an equal value later does not move an extreme.
    void note(Extreme lo, Extreme hi, int m)
    {
        if (n == 0 || lo.value < min.value) min = lo;
        if (n == 0 || hi.value > max.value) max = hi;
        n += m;
    }
    void fill(SensorStats &s) const
    {
        s.readings = n;
        s.implausible = dropped;
        if (dropped) s.firstImplausibleAt = firstDroppedAt;
        if (n == 0) return;
        s.min = min;
        s.max = max;
        int64_t tenths = tenthSum;
        for (size_t i = 1; i < counts.size(); ++i) tenths += int64_t(counts[i]) * (int(i) - 32768);
        const double mean = (double(tenths) / 10.0 + otherSum) / n;
        if (std::isfinite(mean)) s.mean = mean;
    }
    void fill(CompartmentStats &s)
    {
        fill(static_cast<SensorStats &>(s));
        if (n == 0) return;
        // The last reading weighs the median of the others.
        const double last = time.median();
        double k = 0, total = double(time.total) + last;
        if (total > 0) {
            // In whole milliseconds, as the others are (a median of two may end in a half).
            const auto rest = int64_t(std::floor(last));
            weighPendingAs(rest);
            k = otherWeighted +
                (last - double(rest)) * kinetic(pendingTenths != kNoTenths ? pendingTenths / 10.0 : pendingValue);
            for (size_t i = 1; i < counts.size(); ++i) // slot 0 holds the nulls
                if (const int64_t w = int64_t(counts[i]) * usual + (weights.empty() ? 0 : weights[i]))
                    k += double(w) * kinetic((int(i) - 32768) / 10.0);
        } else { // one reading, or all at one time: equal weights
            k = otherKinetic;
            for (size_t i = 1; i < counts.size(); ++i)
                if (counts[i]) k += counts[i] * kinetic((int(i) - 32768) / 10.0);
            total = n;
        }
        const double mkt = 10000.0 / -std::log(k / total) - 273.15;
        if (std::isfinite(mkt) && mkt > -273.15) s.mkt = mkt;
    }
};

// The fields one reading is looked at through.
struct Fields {
    int data, s1, high, low, setpoint, door, blackout, eventsA, eventsMonitor, ts1, ts2;
    int addressB, s1B, highB, lowB, setpointB, doorB, eventsB;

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
        setpoint = f("setpoint");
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
        setpointB = f("setpoint_B");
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

// The first index position whose Data is after the zero date-time.
int afterZeroDate(const MemTable &t, const std::vector<int32_t> &order, int data)
{
    const auto it = std::partition_point(order.begin(), order.end(),
                                         [&](int32_t row) { return t.floatAt(row, data) <= dt::kZero; });
    return int(it - order.begin());
}

// The settings whose changes are listed (ConfigChange::field), in the order
// of Block::settings(); the last three only between compartment-B readings.
constexpr const char *kSettingNames[] = {"setpoint",   "high_temp_lim",   "low_temp_lim",
                                         "setpoint_B", "high_temp_lim_B", "low_temp_lim_B"};
constexpr int kSettingCount = 6;

// A user's limit as a block's value is compared with it: S1 is above the
// range when it is greater than `above`, below it when it is less than
// `below` (and not null). An open side compares with nothing.
template <class T>
struct Cut {
    T above, below;
};

// As doubles: the limits themselves.
Cut<double> doubleCut(const TemperatureRange &r)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {r.high.value_or(inf), r.low.value_or(-inf)};
}

// As tenths: the tenths t with t / 10.0 > high are those above the largest
// one that is not, and likewise below, so a block of tenths gives exactly
// what its values as doubles would.
Cut<int16_t> tenthsCut(const TemperatureRange &r)
{
    constexpr int64_t lo = std::numeric_limits<int16_t>::min(), hi = std::numeric_limits<int16_t>::max();
    Cut<int16_t> c{int16_t(hi), int16_t(lo)}; // nothing is above 3276.7 or below the null
    if (r.high) {
        int64_t t = std::clamp<int64_t>(int64_t(std::floor(std::clamp(*r.high * 10.0, -40000.0, 40000.0))) + 2, lo, hi);
        while (t > lo && double(t) / 10.0 > *r.high) --t;
        c.above = int16_t(t);
    }
    if (r.low) {
        int64_t t = std::clamp<int64_t>(int64_t(std::ceil(std::clamp(*r.low * 10.0, -40000.0, 40000.0))) - 2, lo, hi);
        while (t < hi && double(t) / 10.0 < *r.low) ++t;
        c.below = int16_t(t);
    }
    return c;
}

// A range of the options as both kinds of block compare with it.
struct Cuts {
    bool on = false;
    Cut<int16_t> tenths{};
    Cut<double> doubles{};
    explicit Cuts(const std::optional<TemperatureRange> &r)
    {
        if (!r) return;
        on = true;
        tenths = tenthsCut(*r);
        doubles = doubleCut(*r);
    }
    template <class T>
    Cut<T> as() const
    {
        if constexpr (std::is_same_v<T, int16_t>) return tenths;
        else return doubles;
    }
};

// The compiler makes the per-block loops wide; on a processor with AVX2 they
// run twice as wide (the loader picks the version once, at start).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define GL_WIDE_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define GL_WIDE_LOOPS
#endif

// One block of readings, each field read for the whole block at once, the
// temperatures and limits as T (whole tenths or doubles, see Values). A null
// door, blackout or event reads 0 (not an episode value), a null Data the
// zero date-time.
template <class T>
struct Block {
    using V = Values<T>;
    double data[kBlock];
    T s1[kBlock], high[kBlock], low[kBlock], ts1[kBlock], ts2[kBlock], s1B[kBlock], highB[kBlock], lowB[kBlock];
    T setpoint[kBlock], setpointB[kBlock];
    int32_t door[kBlock], blackout[kBlock], eventsA[kBlock], eventsMonitor[kBlock], doorB[kBlock], eventsB[kBlock];
    uint8_t hasB[kBlock];
    uint16_t on[kBlock]; // the kinds whose condition each reading satisfies, a bit per kind

    // The fields read into each array.
    std::array<std::pair<int, T *>, 10> reals(const Fields &f)
    {
        return {{{f.s1, s1},
                 {f.high, high},
                 {f.low, low},
                 {f.ts1, ts1},
                 {f.ts2, ts2},
                 {f.s1B, s1B},
                 {f.highB, highB},
                 {f.lowB, lowB},
                 {f.setpoint, setpoint},
                 {f.setpointB, setpointB}}};
    }
    // The settings whose changes are listed, in the order of kSettingNames.
    std::array<const T *, 6> settings() const { return {{setpoint, high, low, setpointB, highB, lowB}}; }
    std::array<std::pair<int, int32_t *>, 6> ints(const Fields &f)
    {
        return {{{f.door, door},
                 {f.blackout, blackout},
                 {f.eventsA, eventsA},
                 {f.eventsMonitor, eventsMonitor},
                 {f.doorB, doorB},
                 {f.eventsB, eventsB}}};
    }

    // Storage rows row0 .. row0 + n - 1, as a stretch; false when T is tenths
    // and some value is not one.
    bool readStretch(const MemTable &t, const Fields &f, int row0, int n)
    {
        for (const auto &[field, out] : reals(f)) {
            if constexpr (std::is_same_v<T, int16_t>) {
                if (!t.readTenths(field, row0, n, out, V::none)) return false;
            } else t.readFloats(field, row0, n, out, V::none);
            t.maskMissing(field, row0, n, out, V::none); // a device null is no reading
        }
        t.readFloats(f.data, row0, n, data, 0.0);
        for (const auto &[field, out] : ints(f)) t.readInts(field, row0, n, out, 0);
        t.readTextEquals(f.addressB, row0, n, compartmentB(), hasB);
        return true;
    }
    // Rows in any order, one at a time (doubles only).
    void readRows(const MemTable &t, const Fields &f, const int32_t *rows, int n)
    {
        for (int j = 0; j < n; ++j) {
            const int row = rows[j];
            data[j] = t.floatAt(row, f.data);
            for (const auto &[field, out] : reals(f))
                out[j] = t.isMissingAt(row, field) ? V::none : t.floatAt(row, field);
            for (const auto &[field, out] : ints(f)) out[j] = t.intAt(row, field);
            t.readTextEquals(f.addressB, row, 1, compartmentB(), hasB + j);
        }
    }
    static const QString &compartmentB()
    {
        static const QString b = QStringLiteral("02");
        return b;
    }
};

// What each compartment is judged by: the user's range or the limits logged
// with its first reading, the warning band. The delay and its mode are the
// alarm rule's (applyAlarmDelay).
void fillLimits(Evidence &e, const std::array<std::optional<TemperatureRange>, 2> &logged)
{
    const auto fill = [&](CompartmentStats &s, bool isB) {
        const CompartmentRule &rule = e.options.rule(isB);
        s.limits.user = rule.limits.has_value();
        const TemperatureRange r = rule.limits ? *rule.limits : logged[size_t(isB)].value_or(TemperatureRange{});
        s.limits.low = r.low;
        s.limits.high = r.high;
        s.limits.warnLow = rule.warn ? rule.warn->low : std::nullopt;
        s.limits.warnHigh = rule.warn ? rule.warn->high : std::nullopt;
    };
    fill(e.a, false);
    if (e.b) fill(*e.b, true);
}

// The pass over the readings in index order, a block at a time.
struct Pass {
    Evidence &e;
    const EvidenceOptions &options;
    const int begin;
    std::array<Run, kEpisodeKindCount> runs;
    unsigned active = 0; // bit k: a run of kind k is open
    Accumulator a{true, options.gapS}, b{true, options.gapS}, ts1{false, 0}, ts2{false, 0};
    bool seenB = false;
    // The user's acceptance ranges and warning bands, of A and B.
    const std::array<Cuts, 2> limitCuts{Cuts(options.a.limits), Cuts(options.b.limits)};
    const std::array<Cuts, 2> warnCuts{Cuts(options.a.warn), Cuts(options.b.warn)};
    // The limits the controller logged with the first reading of A, and of B.
    std::array<std::optional<TemperatureRange>, 2> loggedLimits;
    // The settings' changes: the last raw value of each (NaN for a null,
    // as the next block's first value is compared with it) and the last
    // value that was not null.
    struct Setting {
        bool raw = false;
        double rawValue = 0;
        std::optional<double> last;
    };
    std::array<Setting, kSettingCount> settings{};
    std::vector<std::pair<int64_t, ConfigChange>> changes; // keyed by position and setting, for the order
    // Further apart than the threshold, in days with room for the rounding to whole seconds.
    const double gapDays = (double(options.gapS) + 0.5) / kSecondsPerDay * (1 - 1e-12);
    double prevData = 0;

    void close(int k, double endData, int lastPos, bool open)
    {
        Run &r = runs[size_t(k)];
        Episode ep;
        ep.kind = EpisodeKind(k);
        ep.start = r.start;
        ep.end = endData;
        ep.durationS = secondsBetween(r.start, endData);
        ep.readings = r.readings;
        ep.open = open;
        ep.openStart = r.firstPos == begin;
        ep.peak = r.peak;
        ep.codes = std::move(r.codes);
        ep.firstPos = r.firstPos;
        ep.lastPos = lastPos;
        e.episodes.push_back(std::move(ep));
        r = Run();
    }

    // The block of the n readings from index position `from` on.
    template <class T>
    GL_WIDE_LOOPS void take(Block<T> &k, int from, int n)
    {
        using V = Values<T>;
        // Compartment B's values count only on its own readings.
        int anyB = 0;
        for (int j = 0; j < n; ++j) {
            anyB |= k.hasB[j];
            k.s1B[j] = k.hasB[j] ? k.s1B[j] : V::none;
            k.setpointB[j] = k.hasB[j] ? k.setpointB[j] : V::none;
            k.highB[j] = k.hasB[j] ? k.highB[j] : V::none;
            k.lowB[j] = k.hasB[j] ? k.lowB[j] : V::none;
        }
        if (!loggedLimits[0]) loggedLimits[0] = limitsAt(k.high, k.low, 0);
        if (anyB && !loggedLimits[1])
            loggedLimits[1] = limitsAt(k.highB, k.lowB, int(std::find(k.hasB, k.hasB + n, 1) - k.hasB));
        seenB = seenB || anyB;
        changesOf(k, from, n);
        a.dropImplausible(k.s1, k.data, n);
        b.dropImplausible(k.s1B, k.data, n);
        ts1.dropImplausible(k.ts1, k.data, n);
        ts2.dropImplausible(k.ts2, k.data, n);
        conditions(k, n);
        gaps(k, from, n);
        runsOf(k, from, n);
        // The statistics of the four sensors.
        const int64_t steady = steadyWeight(k.data, n, options.gapS * 1000);
        a.add(k.s1, k.data, n, steady);
        b.add(k.s1B, k.data, n, steady);
        ts1.add(k.ts1, k.data, n);
        ts2.add(k.ts2, k.data, n);
    }

    template <class T>
    static TemperatureRange limitsAt(const T *high, const T *low, int j)
    {
        using V = Values<T>;
        TemperatureRange r;
        if (!V::null(high[j])) r.high = V::real(high[j]);
        if (!V::null(low[j])) r.low = V::real(low[j]);
        return r;
    }

    // The settings that differ from the value before (nulls passed over). A
    // block whose values all equal the last one before it costs one wide
    // comparison per setting.
    template <class T>
    void changesOf(const Block<T> &k, int from, int n)
    {
        using V = Values<T>;
        const auto settingsOf = k.settings();
        for (int f = 0; f < kSettingCount; ++f) {
            const T *x = settingsOf[size_t(f)];
            Setting &s = settings[size_t(f)];
            const auto real = [](T v) { return V::null(v) ? std::numeric_limits<double>::quiet_NaN() : V::real(v); };
            int differ = s.raw && !(real(x[0]) == s.rawValue);
            for (int j = 1; j < n; ++j) differ |= x[j] != x[j - 1];
            s.raw = true;
            s.rawValue = real(x[n - 1]);
            if (!differ) {
                if (!V::null(x[n - 1])) s.last = V::real(x[n - 1]);
                continue;
            }
            for (int j = 0; j < n; ++j) {
                if (V::null(x[j])) continue;
                const double v = V::real(x[j]);
                if (s.last && v != *s.last) {
                    const int pos = from + j;
                    changes.push_back({int64_t(pos) * kSettingCount + f,
                                       {k.data[j], QString::fromLatin1(kSettingNames[f]), *s.last, v, pos}});
                }
                s.last = v;
            }
        }
    }

    // S1 beyond a user's range: bit `shift` above, the next one below.
    template <class T>
    static void beyond(const T *x, Cut<T> c, uint16_t *on, int n, int shift)
    {
        using V = Values<T>;
        for (int j = 0; j < n; ++j)
            on[j] |= uint16_t((int(x[j] > c.above) | int(!V::null(x[j]) & (x[j] < c.below)) << 1) << shift);
    }

    // S1 beyond the limits logged with each reading, likewise. A null lower
    // limit is no limit; a null upper one is below or unlike every lower one.
    template <class T>
    static void beyondLogged(const T *x, const T *high, const T *low, uint16_t *on, int n, int shift)
    {
        using V = Values<T>;
        for (int j = 0; j < n; ++j) {
            const bool limits = !V::null(low[j]) & (low[j] < high[j]);
            on[j] |=
                uint16_t(((limits & (x[j] > high[j])) | (limits & !V::null(x[j]) & (x[j] < low[j])) << 1) << shift);
        }
    }

    // The condition of each kind, a bit per kind in their order, in loops the
    // compiler can make wide. A null reading or limit satisfies no comparison:
    // null limits or a null S1 give no excursion.
    template <class T>
    void conditions(Block<T> &k, int n) const
    {
        using V = Values<T>;
        uint16_t *on = k.on;
        for (int j = 0; j < n; ++j)
            on[j] = uint16_t(
                devicelog::isEpisodeValue(k.door[j]) | (k.hasB[j] & devicelog::isEpisodeValue(k.doorB[j])) << 1 |
                devicelog::isEpisodeValue(k.blackout[j]) << 2 | devicelog::isEpisodeValue(k.eventsA[j]) << 3 |
                (k.hasB[j] & devicelog::isEpisodeValue(k.eventsB[j])) << 4 |
                devicelog::isEpisodeValue(k.eventsMonitor[j]) << 5);
        // The logged limits, or a user's range instead when given.
        if (limitCuts[0].on) beyond(k.s1, limitCuts[0].as<T>(), on, n, int(EpisodeKind::HighA));
        else beyondLogged(k.s1, k.high, k.low, on, n, int(EpisodeKind::HighA));
        if (limitCuts[1].on) beyond(k.s1B, limitCuts[1].as<T>(), on, n, int(EpisodeKind::HighB));
        else beyondLogged(k.s1B, k.highB, k.lowB, on, n, int(EpisodeKind::HighB));
        if (warnCuts[0].on) beyond(k.s1, warnCuts[0].as<T>(), on, n, int(EpisodeKind::WarnHighA));
        if (warnCuts[1].on) beyond(k.s1B, warnCuts[1].as<T>(), on, n, int(EpisodeKind::WarnHighB));
    }

    // Gaps: whether the block has a candidate at all, then the seconds of those.
    template <class T>
    void gaps(const Block<T> &k, int from, int n)
    {
        // A flag kept as a double: a loop of doubles alone, which the compiler makes wide.
        double candidate = from > begin && k.data[0] - prevData > gapDays;
        for (int j = 1; j < n; ++j) candidate = k.data[j] - k.data[j - 1] > gapDays ? 1.0 : candidate;
        for (int j = 0; candidate != 0 && j < n; ++j) {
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
    }

    // The runs: only readings that satisfy a condition or end a run need a look.
    template <class T>
    void runsOf(const Block<T> &k, int from, int n)
    {
        using V = Values<T>;
        for (int j = 0; j < n; ++j) {
            if (!(k.on[j] | active)) [[likely]]
                continue;
            const int pos = from + j;
            const double data = k.data[j];
            for (unsigned left = k.on[j] | active; left; left &= left - 1) {
                const int kind = std::countr_zero(left);
                const unsigned bit = 1u << kind;
                Run &r = runs[size_t(kind)];
                if (!(k.on[j] & bit)) {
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
                case EpisodeKind::LowB:
                case EpisodeKind::WarnLowA:
                case EpisodeKind::WarnLowB: { // on a reading that has its S1
                    const bool isB = kind == int(EpisodeKind::LowB) || kind == int(EpisodeKind::WarnLowB);
                    const double v = V::real(isB ? k.s1B[j] : k.s1[j]);
                    if (!r.peak || v < *r.peak) r.peak = v;
                    break;
                }
                default: { // the highest S1 of the compartment (A for a blackout)
                    const bool isB = kind == int(EpisodeKind::DoorB) || kind == int(EpisodeKind::HighB) ||
                                     kind == int(EpisodeKind::WarnHighB);
                    const T x = isB ? k.s1B[j] : k.s1[j];
                    if (!V::null(x)) {
                        const double v = V::real(x);
                        if (!r.peak || v > *r.peak) r.peak = v;
                    }
                }
                }
            }
        }
    }

    void finish(int end)
    {
        for (int kind = 0; kind < kEpisodeKindCount; ++kind)
            if (active & (1u << kind)) close(kind, prevData, end - 1, true);
        a.fill(e.a);
        if (seenB) {
            e.b.emplace();
            b.fill(*e.b);
        }
        ts1.fill(e.monitor.ts1);
        ts2.fill(e.monitor.ts2);
        std::sort(changes.begin(), changes.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
        e.changes.reserve(changes.size());
        for (auto &c : changes) e.changes.push_back(std::move(c.second));
        fillLimits(e, loggedLimits);
    }
};

} // namespace

Evidence computeEvidence(const MemTable &cdsLog, const EvidenceOptions &options)
{
    const Fields f(cdsLog);
    Evidence e;
    e.options = options;

    const std::vector<int32_t> &order = cdsLog.order();
    // Readings at the zero date-time (a null Data) lead the index and are left
    // out, as is anything dated before it (no controller's clock).
    const int begin = std::max(options.from ? lowerBound(cdsLog, order, f.data, dt::fromDate(*options.from)) : 0,
                               afterZeroDate(cdsLog, order, f.data));
    const int end = options.to ? lowerBound(cdsLog, order, f.data, dt::fromDate(*options.to) + 1.0) : int(order.size());
    if (begin >= end) {
        fillLimits(e, {});
        applyAlarmDelay(e, options.delayS);
        return e;
    }

    Pass pass{e, options, begin};
    auto tenths = std::make_unique<Block<int16_t>>();
    auto doubles = std::make_unique<Block<double>>();
    for (int from = begin; from < end; from += kBlock) {
        const int n = std::min(end - from, kBlock);
        const int32_t *rows = order.data() + from;
        // Rows loaded in index order lie one after the other in storage: read them as a stretch.
        const bool stretch =
            rows[n - 1] - rows[0] == n - 1 &&
            std::adjacent_find(rows, rows + n, [](int32_t x, int32_t y) { return y != x + 1; }) == rows + n;
        if (stretch && tenths->readStretch(cdsLog, f, rows[0], n)) {
            pass.take(*tenths, from, n);
            continue;
        }
        if (stretch) doubles->readStretch(cdsLog, f, rows[0], n);
        else doubles->readRows(cdsLog, f, rows, n);
        pass.take(*doubles, from, n);
    }
    pass.finish(end);

    e.records = end - begin;
    e.from = cdsLog.floatAt(order[size_t(begin)], f.data);
    e.to = pass.prevData;
    // Runs close in the order they end; the list goes by start, then kind.
    std::stable_sort(e.episodes.begin(), e.episodes.end(), [](const Episode &x, const Episode &y) {
        return x.start != y.start ? x.start < y.start : x.kind < y.kind;
    });
    applyAlarmDelay(e, options.delayS);
    return e;
}

QString delayModeName(DelayMode m)
{
    return m == DelayMode::Cumulative ? QStringLiteral("cumulative") : QStringLiteral("single");
}

std::optional<DelayMode> delayModeFromName(QStringView name)
{
    if (name == u"single") return DelayMode::Single;
    if (name == u"cumulative") return DelayMode::Cumulative;
    return std::nullopt;
}

QString rulesText(const EvidenceOptions &o)
{
    const auto number = [](const std::optional<double> &v) { return v ? QString::number(*v, 'g', 17) : QString(); };
    const auto range = [&](const std::optional<TemperatureRange> &r) {
        return number(r->low) + u':' + number(r->high);
    };
    QStringList parts;
    if (o.delayMode != DelayMode::Single) parts << QStringLiteral("mode=") + delayModeName(o.delayMode);
    for (const bool b : {false, true}) {
        const CompartmentRule &r = o.rule(b);
        const QString c = b ? QStringLiteral("B") : QStringLiteral("A");
        if (r.limits) parts << c + u'=' + range(r.limits);
        if (r.warn) parts << QStringLiteral("warn_") + c + u'=' + range(r.warn);
        if (r.delayS) parts << QStringLiteral("delay_") + c + u'=' + QString::number(*r.delayS);
        if (r.delayMode) parts << QStringLiteral("mode_") + c + u'=' + delayModeName(*r.delayMode);
    }
    if (!o.profile.isEmpty()) parts << QStringLiteral("profile=") + o.profile;
    return parts.join(u' ');
}

QString rangeFault(const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    if (!from || !to || *from <= *to) return {};
    return QStringLiteral("the range starts after it ends: --from %1 is after --to %2")
        .arg(from->toString(Qt::ISODate), to->toString(Qt::ISODate));
}

TimeWarnings timeWarnings(const MemTable &cdsLog)
{
    const int data = cdsLog.fieldByName(u"Data");
    const int rows = cdsLog.recordCount();
    TimeWarnings w;
    std::vector<double> d(static_cast<size_t>(rows));
    // Storage rows are the loading order: files in reading order, each in id order.
    if (rows) cdsLog.readFloats(data, 0, rows, d.data(), dt::kZero);
    std::optional<double> before;
    for (const double t : d) {
        if (t == dt::kZero) {
            ++w.zeroDate;
            continue;
        }
        if (before && t < *before && w.backwards++ == 0) w.firstBackwardsAt = t;
        before = t;
    }
    // Equal times anywhere, as the index puts them side by side.
    std::optional<double> previous;
    for (const int32_t row : cdsLog.order()) {
        const double t = d[size_t(row)];
        if (t == dt::kZero) continue;
        if (previous && t == *previous) ++w.equal;
        previous = t;
    }
    return w;
}

void applyAlarmDelay(Evidence &e, int64_t delayS) { applyAlarmDelay(e, delayS, e.options.delayMode); }

void applyAlarmDelay(Evidence &e, int64_t delayS, DelayMode mode)
{
    e.options.delayS = delayS;
    e.options.delayMode = mode;
    const auto reset = [&](CompartmentStats &s, bool isB) {
        s.timeAboveS = s.timeBelowS = 0;
        s.alarms = 0;
        s.longestAlarmS = 0;
        s.firstAlarmAt.reset();
        s.limits.delayS = e.options.delayOf(isB);
        s.limits.delayMode = e.options.delayModeOf(isB);
    };
    reset(e.a, false);
    if (e.b) reset(*e.b, true);
    // Cumulative: per kind of alarm (high_A, low_A, high_B, low_B) the
    // seconds its episodes have added up to, and whether they reached the delay.
    struct Sum {
        int64_t seconds = 0;
        bool reached = false;
    };
    std::array<Sum, 4> sums{};
    for (Episode &ep : e.episodes) {
        ep.alarm = false;
        ep.alarmAt.reset();
        if (!isAlarmKind(ep.kind)) continue;
        const bool isB = isCompartmentB(ep.kind);
        CompartmentStats *s = isB ? (e.b ? &*e.b : nullptr) : &e.a;
        if (!s) continue;
        const bool low = isLowKind(ep.kind);
        (low ? s->timeBelowS : s->timeAboveS) += ep.durationS;
        const int64_t delay = e.options.delayOf(isB);
        double at = ep.start;
        if (e.options.delayModeOf(isB) == DelayMode::Single) {
            ep.alarm = ep.durationS >= delay;
        } else {
            Sum &sum = sums[size_t(isB) * 2 + size_t(low)];
            if (sum.reached) {
                ep.alarm = true;
            } else if (sum.seconds + ep.durationS >= delay) {
                ep.alarm = sum.reached = true;
                at = ep.start + double(delay - sum.seconds) / kSecondsPerDay;
                ep.alarmAt = at;
            }
            sum.seconds += ep.durationS;
        }
        if (!ep.alarm) continue;
        ++s->alarms;
        s->longestAlarmS = std::max(s->longestAlarmS, ep.durationS);
        if (!s->firstAlarmAt || at < *s->firstAlarmAt) s->firstAlarmAt = at; // the list goes by start
    }
}

} // namespace gl::evidence
