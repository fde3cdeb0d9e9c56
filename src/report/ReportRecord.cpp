#include "ReportRecord.h"

#include "EpisodeNoteColumns.h"

namespace gl::report {

const record::Note *reportNote(const ReportRequest &r, const evidence::Episode &ep)
{
    return record::noteOf(r.notes, r.notesProduct, ep);
}

QStringList noteRow(const ReportRequest &r, const evidence::Episode &ep, int columns, const Tr &tr)
{
    const record::Note *n = reportNote(r, ep);
    const bool alarm = evidence::isTemperatureKind(ep.kind) && ep.alarm;
    if (!n && !alarm) return {};
    QStringList cells;
    for (int i = 0; i < columns; ++i) cells << QString();
    cells[0] = tr(QStringLiteral("Nota"));
    if (!n) {
        cells[columns - 1] = tr(QStringLiteral("Senza nota"));
        return cells;
    }
    QStringList lines;
    if (!n->cause.isEmpty()) lines << tr(QStringLiteral("Causa")) + QStringLiteral(": ") + n->cause;
    if (!n->action.isEmpty()) lines << tr(QStringLiteral("Azione")) + QStringLiteral(": ") + n->action;
    if (n->decision != record::Decision::None)
        lines << tr(QStringLiteral("Decisione")) + QStringLiteral(": ") + tr(record::decisionLabel(n->decision));
    lines << n->by + QStringLiteral(", ") + n->at;
    cells[columns - 1] = lines.join(QLatin1Char('\n'));
    return cells;
}

int alarmsWithoutNote(const ReportRequest &r, const evidence::Evidence &e)
{
    int n = 0;
    for (const evidence::Episode &ep : e.episodes)
        if (evidence::isTemperatureKind(ep.kind) && ep.alarm && !reportNote(r, ep)) ++n;
    return n;
}

std::vector<ReportBlock> verificationBlocks(const ReportRequest &r, const Tr &tr)
{
    std::vector<ReportBlock> out;
    ReportBlock h;
    h.kind = ReportBlock::Kind::Heading;
    h.text = tr(QStringLiteral("Verifica"));
    out.push_back(std::move(h));
    ReportBlock t;
    t.kind = ReportBlock::Kind::Table;
    const QString line = QStringLiteral("______________________________");
    t.table.header = QStringList{tr(QStringLiteral("Verificato da")), r.reviewer.isEmpty() ? line : r.reviewer};
    t.table.widths = {1, 3};
    t.table.fontSize = 9;
    t.table.rows.push_back({tr(QStringLiteral("Data")),
                            r.reviewer.isEmpty() ? line : r.generatedAt.toString(QStringLiteral("dd/MM/yyyy"))});
    t.table.rows.push_back({tr(QStringLiteral("Firma")), QStringLiteral("\n\n") + line});
    if (r.registerId > 0)
        t.table.rows.push_back({tr(QStringLiteral("Registro dei rapporti")), QString::number(r.registerId)});
    if (!r.notesHash.isEmpty())
        t.table.rows.push_back({tr(QStringLiteral("Catena delle note")), QString::fromLatin1(r.notesHash)});
    out.push_back(std::move(t));
    return out;
}

void attachNotes(ReportRequest &r, sql::Connection &conn, const cabinet::Cabinet &c)
{
    record::NoteStore store(conn);
    r.notesProduct = record::productKey(c.productCode(), c.folder());
    const std::vector<record::Note> all = store.all();
    r.notes = record::notesInForce(all, r.notesProduct);
    r.notesHash = all.empty() ? record::zeroHash() : all.back().hash;
}

record::ReportFacts reportFacts(const ReportRequest &r)
{
    record::ReportFacts f;
    f.productCode = r.productCode;
    f.from = r.from.toString(Qt::ISODate);
    f.to = r.to.toString(Qt::ISODate);
    // What it judged by: the alarm profile by name, else the user's rules as
    // text, else the limits the controller logged.
    const QString rules = evidence::rulesText(r.rules);
    f.limits = !r.rules.profile.isEmpty() ? r.rules.profile
               : !rules.isEmpty()         ? rules
                                          : QStringLiteral("Limiti del controllore");
    f.delayS = r.delayS;
    f.delayMode = evidence::delayModeName(r.rules.delayMode);
    f.scope = scopeName(r.scope);
    f.reviewer = r.reviewer;
    return f;
}

} // namespace gl::report
