#pragma once
// Episode navigation over cdsLog: from the current reading, step row by row
// to the next (or previous) door opening, blackout or event.
#include "EpisodeKind.h"
#include "MemTable.h"

#include <QString>
#include <cstdint>

namespace gl::devicelog {

struct EpisodeKindInfo {
    EpisodeKind kind;
    const char *field;  // field of the reading examined
    bool codeChange;    // event codes: a code above 0 differing from the start code
    const char *family; // message family for event kinds ("VANO", "MONITOR"), else empty
};

// "door", "door_B", "assenza_rete", "eventi_A", "eventi_B", "eventi_monitor";
// throws UserError for any other text.
const EpisodeKindInfo &episodeKind(const QString &TipoRicerca);

struct EpisodeSearchResult {
    bool found = false;
    int32_t id = 0;   // the found reading's `id`
    int32_t code = 0; // the examined field at the reading the cursor rests on
};

// Walks from the current row, forward or backward, and leaves the cursor on
// the found reading, or on the first or last reading when none is found.
// Episode start: a value above 0 met after a quiet reading (0 or less) has
// been passed; code change: a value above 0 that differs from the code of
// the reading the search started on. A move that runs into an end examines
// the end reading once more and stops there.
EpisodeSearchResult searchEpisode(MemTable &table, const EpisodeKindInfo &kind, bool forward);

} // namespace gl::devicelog
