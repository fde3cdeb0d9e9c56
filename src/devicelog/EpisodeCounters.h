#pragma once
// The six episode counters of an import: door A, door B, blackout, and the
// events of compartment A, the monitor board and compartment B. A run of
// consecutive readings with a value of 1 or more counts on its 1st, 3rd, 5th
// ... reading (half the run, rounded up); a value below 1 ends the run.
// Runs continue across file boundaries.
#include "ReadingCopy.h"

#include <QList>
#include <QPair>
#include <QString>
#include <array>

namespace gl::devicelog {

// When a door, blackout or event field makes its reading part of an episode:
// 1 or more. A negative event code (bit 31 set) is no event.
constexpr bool isEpisodeValue(int32_t v) { return v >= 1; }

struct EpisodeCounters {
    enum Kind { DoorA, DoorB, Blackout, EventsA, EventsMonitor, EventsB, KindCount };
    std::array<int32_t, KindCount> count{};
    std::array<bool, KindCount> run{};

    void reset() { *this = EpisodeCounters(); }
    void step(Kind k, int32_t value);
    void step(const ReadingValues &r); // the six, in the order above

    int32_t doorA() const { return count[DoorA]; }
    int32_t doorB() const { return count[DoorB]; }
    int32_t blackout() const { return count[Blackout]; }
    int32_t eventsA() const { return count[EventsA]; }
    int32_t eventsMonitor() const { return count[EventsMonitor]; }
    int32_t eventsB() const { return count[EventsB]; }
};

// The six header labels and their texts ("<door count x 30> sec" for the
// doors, the plain count otherwise), in the order lbMinutiAperturaVanoA,
// lbMinutiAperturaVanoB, lbTotaleBlackOUT, lbTotaleEventiA, lbTotaleEventiB,
// lbTotaleEventiMONITOR.
QList<QPair<QString, QString>> counterLabelTexts(const EpisodeCounters &c);

} // namespace gl::devicelog
