#include "EpisodeTotals.h"

#include "DateTime.h"

namespace gl::evidence {

EpisodeTotal episodeTotal(const Evidence &e, EpisodeKind k)
{
    EpisodeTotal t;
    for (const Episode &ep : e.episodes)
        if (ep.kind == k) ++t.episodes, t.seconds += ep.durationS;
    return t;
}

QString counterToolTip(EpisodeKind k, const EpisodeTotal &t, const Translate &translate)
{
    const char *one = nullptr, *many = nullptr;
    switch (k) {
    case EpisodeKind::DoorA:
    case EpisodeKind::DoorB:
        one = "1 apertura, %1", many = "%1 aperture, %2";
        break;
    case EpisodeKind::Blackout:
        one = "1 blackout, %1", many = "%1 blackout, %2";
        break;
    case EpisodeKind::EventsA:
    case EpisodeKind::EventsB:
    case EpisodeKind::EventsMonitor:
        one = "1 evento, %1", many = "%1 eventi, %2";
        break;
    default:
        return {};
    }
    const QString form = QString::fromUtf8(t.episodes == 1 ? one : many);
    const QString shown = translate ? translate(form) : form;
    const QString duration = dt::formatDuration(t.seconds);
    return t.episodes == 1 ? shown.arg(duration) : shown.arg(t.episodes).arg(duration);
}

} // namespace gl::evidence
