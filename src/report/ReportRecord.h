#pragma once
// What the report says about the notes and about itself: the note under an
// episode, the alarms left without one, the closing block "Verifica"
// (reviewer, date, signature line, register number), and the facts the
// register keeps of a report.
#include "ReportContent.h"
#include "ReportRegister.h"
#include "Sqlite.h"

namespace gl::report {

using Tr = std::function<QString(const QString &)>;

// The note in force of the request's cabinet for an episode; null when none.
const record::Note *reportNote(const ReportRequest &r, const evidence::Episode &ep);

// The episode list's row under an episode: its note (cause, action, decision,
// by, at), or "Senza nota" under an alarm without one; empty when neither.
// `columns` cells, the text in the last one.
QStringList noteRow(const ReportRequest &r, const evidence::Episode &ep, int columns, const Tr &tr);

// Alarms of the range without a note in force.
int alarmsWithoutNote(const ReportRequest &r, const evidence::Evidence &e);

// "Verifica": the reviewer, the date, a line to sign, the register number and the note chain's hash.
std::vector<ReportBlock> verificationBlocks(const ReportRequest &r, const Tr &tr);

// The notes in force of the cabinet and the chain's last hash, read from the
// reference database into the request.
void attachNotes(ReportRequest &r, sql::Connection &conn, const cabinet::Cabinet &c);

// What the register keeps of the report of `r`.
record::ReportFacts reportFacts(const ReportRequest &r);

} // namespace gl::report
