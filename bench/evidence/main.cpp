// The evidence of two years of readings (1,051,200, one a minute, both
// compartments) against, in the same run, one plain loop over the same
// columns copied into vectors (the least any pass over those values costs);
// then the page "Episodi" refreshing after a change of its alarm delay
// against the computation alone; and the pass with what happened around
// every excursion (each excursion's context) against the same plain loop.
#include "DateTime.h"
#include "EvidencePage.h"
#include "ExcursionContext.h"
#include "LogTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace gl;
using namespace gl::evidence;

namespace {

constexpr int kReadings = 1051200;
constexpr int kRounds = 7;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Compartment A cycling around +4 (limits 0..8), B around -18 (-22..-15), the
// monitor's TS1 / TS2; doors a few times a day, now and then a blackout that
// warms both compartments past their limits, and event codes.
void fill(MemTable &t)
{
    const char *names[] = {"Data", "s1",   "high_temp_lim",   "low_temp_lim",  "TS1",
                           "TS2",  "s1_B", "high_temp_lim_B", "low_temp_lim_B"};
    const char *intNames[] = {"id", "Ora", "door", "assenza_rete", "eventi_A", "eventi_monitor", "door_B", "eventi_B"};
    std::vector<int> floats, ints;
    for (const char *n : names) floats.push_back(t.fieldByName(QString::fromLatin1(n)));
    for (const char *n : intNames) ints.push_back(t.fieldByName(QString::fromLatin1(n)));
    const int addressB = t.fieldByName(u"address_B");
    const QString b = QStringLiteral("02");
    const double start = dt::fromParts(2024, 1, 1);
    uint32_t seed = 20251103u;
    int warm = 0;
    std::vector<double> fv(floats.size());
    std::vector<int32_t> iv(ints.size());
    t.disableControls();
    t.reserve(kReadings);
    for (int i = 0; i < kReadings; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int minute = i % 1440;
        if (seed % 20000 == 0) warm = 60; // a blackout of an hour
        const bool blackout = warm > 0;
        const double rise = blackout ? (60 - warm) * 0.12 : 0.0;
        const double swing = std::sin(minute * 6.283185307179586 / 1440.0);
        fv = {start + i / 1440.0,
              std::round((4.0 + 1.5 * swing + double(seed % 11) / 10.0 - 0.5 + rise) * 10.0) / 10.0,
              8.0,
              0.0,
              std::round((4.5 + swing) * 10.0) / 10.0,
              std::round((-17.5 + swing) * 10.0) / 10.0,
              std::round((-18.0 + 2.0 * swing + double(seed % 7) / 10.0 + rise) * 10.0) / 10.0,
              -15.0,
              -22.0};
        iv = {i + 1,
              minute / 60,
              (seed >> 8) % 400 == 0 ? 1 : 0,
              blackout ? 1 : 0,
              (seed >> 4) % 3000 == 0 ? int32_t(1 << ((seed >> 12) % 8)) : 0,
              blackout ? 2 : 0,
              (seed >> 16) % 500 == 0 ? 1 : 0,
              0};
        if (warm > 0) --warm;
        t.append();
        t.setFloats(floats, fv);
        t.setInts(ints, iv);
        t.setText(addressB, b);
        t.post();
    }
    t.first();
    t.enableControls();
}

// The columns the evidence reads, copied into vectors in index order (nulls as NaN).
struct Columns {
    std::vector<double> data, s1, high, low, ts1, ts2, s1B, highB, lowB;
    std::vector<int32_t> door, blackout, eventsA, eventsMonitor, doorB, eventsB;
    std::vector<uint8_t> hasB;

    explicit Columns(const MemTable &t)
    {
        const auto real = [&](const char *n, std::vector<double> &out) {
            const int f = t.fieldByName(QString::fromLatin1(n));
            for (int32_t row : t.order()) out.push_back(t.isNullAt(row, f) ? NAN : t.floatAt(row, f));
        };
        const auto integer = [&](const char *n, std::vector<int32_t> &out) {
            const int f = t.fieldByName(QString::fromLatin1(n));
            for (int32_t row : t.order()) out.push_back(t.intAt(row, f));
        };
        real("Data", data), real("s1", s1), real("high_temp_lim", high), real("low_temp_lim", low);
        real("TS1", ts1), real("TS2", ts2), real("s1_B", s1B), real("high_temp_lim_B", highB);
        real("low_temp_lim_B", lowB);
        integer("door", door), integer("assenza_rete", blackout), integer("eventi_A", eventsA);
        integer("eventi_monitor", eventsMonitor), integer("door_B", doorB), integer("eventi_B", eventsB);
        const int a = t.fieldByName(u"address_B");
        for (int32_t row : t.order()) hasB.push_back(t.textAt(row, a) == u"02");
    }

    // One pass touching every value: sums, extremes and flag counts.
    double loop() const
    {
        double sum = 0, lo = INFINITY, hi = -INFINITY, prev = data.empty() ? 0 : data[0], gaps = 0;
        int64_t flags = 0;
        for (size_t i = 0; i < data.size(); ++i) {
            const double v = s1[i];
            sum += v + ts1[i] + ts2[i] + (hasB[i] ? s1B[i] : 0.0);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            flags += (v > high[i]) + (v < low[i]) + (s1B[i] > highB[i]) + (s1B[i] < lowB[i]) + (door[i] > 0) +
                     (blackout[i] > 0) + (eventsA[i] > 0) + (eventsMonitor[i] > 0) + (doorB[i] > 0) + (eventsB[i] > 0);
            gaps += data[i] - prev > 300.0 / 86400.0;
            prev = data[i];
        }
        return sum + lo + hi + double(flags) + gaps;
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto log = devicelog::makeLogTable();
    fill(*log);
    QElapsedTimer copyTimer;
    copyTimer.start();
    const Columns cols(*log);
    const double copyMs = msSince(copyTimer);

    std::vector<double> compute, loop, page, withContext, contextAlone;
    double sink = 0;
    size_t episodes = 0, contextItems = 0;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer t;
        t.start();
        const Evidence e = computeEvidence(*log);
        compute.push_back(msSince(t));
        episodes = e.episodes.size();
        sink += double(e.records);
        t.restart();
        sink += cols.loop();
        loop.push_back(msSince(t));
        // The same pass, then every excursion's context, as the page and the report take them.
        t.restart();
        const Evidence again = computeEvidence(*log);
        QElapsedTimer c;
        c.start();
        const ExcursionContext context = excursionContext(again, again.changes);
        contextAlone.push_back(msSince(c));
        withContext.push_back(msSince(t));
        contextItems = context.refs.size();
    }

    // The page over the same log, shown: a change of the delay, until the window has handled it.
    EvidencePage p(*log);
    p.resize(1150, 560);
    p.show();
    p.refreshNow();
    QApplication::processEvents();
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer t;
        t.start();
        p.edRitardoAllarme->setValue(r % 2 ? 0 : 10);
        QApplication::processEvents();
        page.push_back(msSince(t));
    }

    // For comparison: a change of the range, which computes everything again and refills the grid.
    std::vector<double> range;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer t;
        t.start();
        p.setRange(QDate(2024, 1, 1 + r % 2), QDate(2025, 12, 31));
        p.refreshNow();
        QApplication::processEvents();
        range.push_back(msSince(t));
    }

    const double c = median(compute), l = median(loop), pg = median(page);
    std::printf("readings: %d, episodes: %zu, rows on the page: %d\n", kReadings, episodes,
                p.cdsEpisodi()->recordCount());
    std::printf("episodes + statistics + gaps: %.2f ms (median of %d)\n", c, kRounds);
    std::printf("baseline, one plain loop over the same columns in vectors: %.2f ms (median of %d)%s\n", l, kRounds,
                sink == 0 ? " " : "");
    std::printf("(copying those columns into the vectors: %.2f ms, once)\n", copyMs);
    std::printf("page refresh after a change of the alarm delay: %.2f ms (median of %d)\n", pg, kRounds);
    std::printf("page refresh after a change of the range (all computed again, grid refilled): %.2f ms\n",
                median(range));
    std::printf("the same with every excursion's context (%zu items): %.2f ms, "
                "the context alone %.2f ms (medians of %d)\n",
                contextItems, median(withContext), median(contextAlone), kRounds);
    std::printf("evidence: ratio %.2f (target 2), page %.2f (target 1.5), context %.2f\n", c / l, pg / c,
                median(withContext) / l);
    return 0;
}
