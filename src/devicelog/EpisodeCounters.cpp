/*
 * Counts runs of active readings for six independent kinds and formats the totals for the labels.
 * Readings must arrive in log order, since run carries the state from one to the next.
 */
#include "EpisodeCounters.h"

namespace gl::devicelog {

// run[k] means the previous reading was counted, so the next one in the run is skipped. The values
// 1, 1, 1, 0, 1 bring the count to 1, 1, 2, 2, 3.
void EpisodeCounters::step(EpisodeKind kind, int32_t value)
{
    const size_t k = indexOf(kind);
    if (!isEpisodeValue(value)) {
        run[k] = false;
    } else if (run[k]) {
        run[k] = false;
    } else {
        ++count[k];
        run[k] = true;
    }
}

void EpisodeCounters::step(const ReadingValues &r)
{
    step(EpisodeKind::Door, r.door);
    step(EpisodeKind::DoorB, r.doorB);
    step(EpisodeKind::Blackout, r.blackout);
    step(EpisodeKind::EventsA, r.eventsA);
    step(EpisodeKind::EventsMonitor, r.eventsMonitor);
    step(EpisodeKind::EventsB, r.eventsB);
}

QList<QPair<QString, QString>> counterLabelTexts(const EpisodeCounters &c)
{
    // The door totals are shown in seconds: the controller logs every 30 s.
    const auto secs = [](int32_t n) { return QString::number(qint64(n) * 30) + QStringLiteral(" sec"); };
    // Compartment B comes before the monitor here, unlike in EpisodeKind.
    return {
        {QStringLiteral("lbMinutiAperturaVanoA"), secs(c.doorA())},
        {QStringLiteral("lbMinutiAperturaVanoB"), secs(c.doorB())},
        {QStringLiteral("lbTotaleBlackOUT"), QString::number(c.blackout())},
        {QStringLiteral("lbTotaleEventiA"), QString::number(c.eventsA())},
        {QStringLiteral("lbTotaleEventiB"), QString::number(c.eventsB())},
        {QStringLiteral("lbTotaleEventiMONITOR"), QString::number(c.eventsMonitor())},
    };
}

} // namespace gl::devicelog
