#pragma once
// The six episode counters of an import: door A, door B, blackout, and the
// events of compartment A, the monitor board and compartment B. A run of
// consecutive readings with a value of 1 or more counts on its 1st, 3rd, 5th
// ... reading (half the run, rounded up); a value below 1 ends the run.
// Runs continue across file boundaries.
#include "EpisodeKind.h"
#include "ReadingCopy.h"

#include <QList>
#include <QPair>
#include <QString>
#include <array>

namespace gl::devicelog {

struct EpisodeCounters {
    static constexpr int KindCount = kEpisodeKindCount;
    std::array<int32_t, KindCount> count{}; // by EpisodeKind
    std::array<bool, KindCount> run{};

    void reset() { *this = EpisodeCounters(); }
    void step(EpisodeKind k, int32_t value);
    void step(const ReadingValues &r); // the six, in the order above

    int32_t of(EpisodeKind k) const { return count[indexOf(k)]; }
    int32_t doorA() const { return of(EpisodeKind::Door); }
    int32_t doorB() const { return of(EpisodeKind::DoorB); }
    int32_t blackout() const { return of(EpisodeKind::Blackout); }
    int32_t eventsA() const { return of(EpisodeKind::EventsA); }
    int32_t eventsMonitor() const { return of(EpisodeKind::EventsMonitor); }
    int32_t eventsB() const { return of(EpisodeKind::EventsB); }
};

// The six header labels and their texts ("<door count x 30> sec" for the
// doors, the plain count otherwise), in the order lbMinutiAperturaVanoA,
// lbMinutiAperturaVanoB, lbTotaleBlackOUT, lbTotaleEventiA, lbTotaleEventiB,
// lbTotaleEventiMONITOR.
QList<QPair<QString, QString>> counterLabelTexts(const EpisodeCounters &c);

} // namespace gl::devicelog
