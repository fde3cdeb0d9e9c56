#pragma once
// How many episodes of one kind the evidence found and how long they lasted
// together, as the tooltips of the header counters of "Dati" say it
// ("4 aperture, 0:10:30"). The counters themselves count the import's way
// (half the readings of each run, rounded up); the tooltip gives the count
// and the time the evidence measured.
#include "Evidence.h"

namespace gl::evidence {

struct EpisodeTotal {
    int episodes = 0;
    int64_t seconds = 0; // the sum of their durations
};

EpisodeTotal episodeTotal(const Evidence &e, EpisodeKind k);

// "1 apertura, 0:02:00", "4 aperture, 0:10:30" (doors), "1 blackout, ...",
// "2 blackout, ...", "1 evento, ...", "3 eventi, ..." (events); the texts are
// Italian and go through `translate` (none: Italian) with the figures in
// place of their %1 / %2. Empty for the temperature kinds.
QString counterToolTip(EpisodeKind k, const EpisodeTotal &t, const Translate &translate = {});

} // namespace gl::evidence
