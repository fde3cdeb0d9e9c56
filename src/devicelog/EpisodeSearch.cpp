#include "EpisodeSearch.h"

#include "Errors.h"

#include <iterator>

namespace gl::devicelog {

static const EpisodeKindInfo kKinds[] = {
    {EpisodeKind::Door, "door", false, ""},
    {EpisodeKind::DoorB, "door_B", false, ""},
    {EpisodeKind::Blackout, "assenza_rete", false, ""},
    {EpisodeKind::EventsA, "eventi_A", true, "VANO"},
    {EpisodeKind::EventsB, "eventi_B", true, "VANO"},
    {EpisodeKind::EventsMonitor, "eventi_monitor", true, "MONITOR"},
};

const EpisodeKindInfo &episodeKind(const QString &TipoRicerca)
{
    for (const EpisodeKindInfo &k : kKinds)
        if (TipoRicerca == QLatin1String(k.field)) return k;
    throw UserError(QStringLiteral("Unknown search kind '%1'").arg(TipoRicerca));
}

EpisodeSearchResult searchEpisode(MemTable &table, const EpisodeKindInfo &kind, bool forward)
{
    const int f = table.fieldByName(QString::fromLatin1(kind.field));
    const int idField = table.fieldByName(u"id");
    if (table.state() != MemTable::State::Browse) table.post(); // as the first move would
    const int n = table.recordCount();
    // The walk runs over index positions and moves the cursor once at the end:
    // the table's cursor moves would cost a signal and a lookup per row.
    const std::vector<int32_t> &order = table.order();
    int pos = table.recNo();
    const auto valueAt = [&](int p) { return p < 0 ? 0 : table.intAt(order[size_t(p)], f); };

    const int32_t startCode = kind.codeChange ? valueAt(pos) : 0;
    bool passedQuiet = false;
    EpisodeSearchResult r;
    for (;;) {
        bool atEnd = false;
        if (pos < 0 || n == 0) {
            atEnd = true; // no current row: the move runs into the end at once
        } else if (forward) {
            if (pos + 1 >= n) atEnd = true;
            else ++pos;
        } else {
            if (pos <= 0) atEnd = true;
            else --pos;
        }
        const int32_t v = valueAt(pos);
        if (kind.codeChange) {
            r.found = isEpisodeValue(v) && v != startCode;
        } else {
            r.found = isEpisodeValue(v) && passedQuiet;
            if (!isEpisodeValue(v)) passedQuiet = true;
        }
        if (r.found || atEnd) break;
    }
    if (pos >= 0) table.moveTo(pos);
    r.code = valueAt(pos);
    if (r.found) r.id = table.intAt(order[size_t(pos)], idField);
    return r;
}

} // namespace gl::devicelog
