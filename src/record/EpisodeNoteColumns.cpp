#include "EpisodeNoteColumns.h"

#include "DateTime.h"
#include "ViewsSuspended.h"

namespace gl::record {

EpisodeKey episodeKey(const QString &product, const evidence::Episode &e)
{
    return {product, evidence::kindName(e.kind), dt::toIsoSeconds(e.start)};
}

const Note *noteOf(const NotesInForce &notes, const QString &product, const evidence::Episode &e)
{
    if (notes.empty()) return nullptr;
    const auto it = notes.find(episodeKey(product, e));
    return it == notes.end() ? nullptr : &it->second;
}

QString noteSummary(const Note &n, const evidence::Translate &tr)
{
    const auto t = [&tr](const char *italian) { return evidence::translated(tr, italian); };
    QStringList parts;
    if (!n.cause.isEmpty()) parts << t("Causa") + QStringLiteral(": ") + n.cause;
    if (!n.action.isEmpty()) parts << t("Azione") + QStringLiteral(": ") + n.action;
    if (n.decision != Decision::None)
        parts << t("Decisione") + QStringLiteral(": ") + t(decisionLabel(n.decision).toUtf8().constData());
    parts << n.by + QStringLiteral(", ") + n.at;
    return parts.join(QStringLiteral("; "));
}

void fillNoteColumns(MemTable &table, const evidence::Evidence &e, const std::vector<int> &episodeOfRow,
                     const NotesInForce &notes, const QString &product, const evidence::Translate &tr)
{
    const int fNote = table.fieldByName(u"Nota"), fCause = table.fieldByName(u"Causa"),
              fAction = table.fieldByName(u"Azione"), fDecision = table.fieldByName(u"Decisione"),
              fBy = table.fieldByName(u"Annotato_da"), fAt = table.fieldByName(u"Annotato_il");
    ViewsSuspended suspended(table);
    const int current = table.currentRow();
    for (size_t row = 0; row < episodeOfRow.size(); ++row) {
        const Note *n = noteOf(notes, product, e.episodes[size_t(episodeOfRow[row])]);
        table.moveToRow(int(row));
        const bool had = !table.isNull(fNote);
        if (!n && !had) continue;
        table.edit();
        if (n) {
            table.setText(fNote, noteSummary(*n, tr));
            table.setText(fCause, n->cause);
            table.setText(fAction, n->action);
            const QString d = decisionLabel(n->decision);
            if (d.isEmpty()) table.setNull(fDecision);
            else table.setText(fDecision, evidence::translated(tr, d));
            table.setText(fBy, n->by);
            table.setText(fAt, n->at);
        } else {
            for (const int f : {fNote, fCause, fAction, fDecision, fBy, fAt}) table.setNull(f);
        }
        table.post();
    }
    if (current >= 0) table.moveToRow(current);
}

const Note *excursionNoteAt(const evidence::Evidence &e, const NotesInForce &notes, const QString &product, double t)
{
    if (notes.empty()) return nullptr;
    for (const evidence::Episode &ep : e.episodes) {
        if (ep.start > t) break; // by start
        if (!evidence::isTemperatureKind(ep.kind) || t > ep.end) continue;
        if (const Note *n = noteOf(notes, product, ep)) return n;
    }
    return nullptr;
}

const evidence::Episode *findEpisode(const evidence::Evidence &e, const QString &kind, const QString &start,
                                     QString *why)
{
    const auto k = evidence::kindFromName(kind);
    if (!k) {
        if (why) *why = QStringLiteral("'%1' is no kind of episode").arg(kind);
        return nullptr;
    }
    for (const evidence::Episode &ep : e.episodes)
        if (ep.kind == *k && dt::toIsoSeconds(ep.start) == start) return &ep;
    if (why) *why = QStringLiteral("no %1 episode starts at %2").arg(kind, start);
    return nullptr;
}

} // namespace gl::record
