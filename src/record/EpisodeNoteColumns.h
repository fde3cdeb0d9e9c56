#pragma once
// The notes in force beside the episodes they are about: the note columns of
// cdsEpisodi (page "Episodi" and its XLSX), a note's one-line summary, and
// the episode a note names.
#include "EpisodeNotes.h"
#include "Evidence.h"
#include "MemTable.h"

#include <functional>

namespace gl::record {

// The key of an episode of a product.
EpisodeKey episodeKey(const QString &product, const evidence::Episode &e);

// The note in force of an episode; null when it has none.
const Note *noteOf(const NotesInForce &notes, const QString &product, const evidence::Episode &e);

// "Causa: ...; Azione: ...; Decisione: rilasciato; Mario Rossi, 2026-01-05 10:00:00",
// the parts that are empty left out; the Italian words through `tr`.
QString noteSummary(const Note &n, const evidence::Translate &tr = {});

// Writes the note of every row of a table filled by fillEpisodeTable (its
// fields Nota, Causa, Azione, Decisione, Annotato_da, Annotato_il); rows
// without a note have them null.
void fillNoteColumns(MemTable &cdsEpisodi, const evidence::Evidence &e, const std::vector<int> &episodeOfRow,
                     const NotesInForce &notes, const QString &product, const evidence::Translate &tr = {});

// The note in force of the temperature episode (an excursion) that covers
// the time `t` (from its start to its end); null when there is none or it
// has no note.
const Note *excursionNoteAt(const evidence::Evidence &e, const NotesInForce &notes, const QString &product, double t);

// The episode of `e` of kind `kind` (its name) that starts at `start`
// ("YYYY-MM-DD HH:MM:SS"); null when none. `why` says why not, in the core's English.
const evidence::Episode *findEpisode(const evidence::Evidence &e, const QString &kind, const QString &start,
                                     QString *why = nullptr);

} // namespace gl::record
