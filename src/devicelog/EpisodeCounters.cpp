#include "EpisodeCounters.h"

namespace gl::devicelog {

void EpisodeCounters::step(Kind k, int32_t value)
{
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
    step(DoorA, r.door);
    step(DoorB, r.doorB);
    step(Blackout, r.blackout);
    step(EventsA, r.eventsA);
    step(EventsMonitor, r.eventsMonitor);
    step(EventsB, r.eventsB);
}

QList<QPair<QString, QString>> counterLabelTexts(const EpisodeCounters &c)
{
    // The door totals are shown in seconds: the controller logs every 30 s.
    const auto secs = [](int32_t n) { return QString::number(qint64(n) * 30) + QStringLiteral(" sec"); };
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
