#pragma once
// What the PDF report says, worked out without painting anything: the
// header, the summary per compartment and of the monitor board, the verdict
// lines, the episode list and the daily table, as blocks of finished texts.
// The texts are the program's own Italian ones, each passed through the
// caller's translation (the translation dictionary, like window texts).
#include "Cabinet.h"
#include "EpisodeNotes.h"
#include "Evidence.h"
#include "ExcursionContext.h"
#include "MemTable.h"
#include "TextTable.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace gl::report {

using LoadedFile = cabinet::CabinetFile; // a file loaded and the readings it gave

// How much the report lists. `Summary`: the header, the limits in force, the
// summary with its verdicts, the configuration changes, the chart and the
// daily table; `Alarms`: and every temperature episode with what happened
// around it; `Full`: and every episode.
enum class ReportScope { Summary, Alarms, Full };
constexpr ReportScope kDefaultScope = ReportScope::Alarms;
QString scopeName(ReportScope s); // "summary", "alarms", "full"
std::optional<ReportScope> scopeFromName(QStringView name);
// The Italian texts the window offers the scopes by, in enum order (through the dictionary).
QStringList scopeLabels();

// Everything a report is made from. The tables must outlive the request.
struct ReportRequest {
    MemTable *log = nullptr;          // cdsLog (its cursor is put back after the chart copy)
    const MemTable *minMax = nullptr; // cdsMinMax
    QString productCode;
    QList<LoadedFile> files;
    QDate from, to;     // the range, whole days, both included
    int64_t delayS = 0; // alarm delay
    int64_t gapS = 300; // readings further apart make a gap
    ReportScope scope = kDefaultScope;
    int64_t contextS = evidence::kDefaultContextS; // the window before an excursion its context takes
    // What the temperatures are judged by beyond the delay: the limits of
    // each compartment (the user's or the log's), warning bands, the delay's
    // mode, the profile they come from. Its range, delay and gap are those above.
    evidence::EvidenceOptions rules;
    QDateTime generatedAt;
    // An Italian text as the reader is to see it; the text itself when unset.
    std::function<QString(const QString &)> translate;
    // The decoded messages of an event code of a family ("VANO", "MONITOR");
    // none when unset (the report then shows the codes alone).
    std::function<QStringList(const QString &family, int32_t code)> messages; // an evidence::MessageLookup
    // The chart's series switched on, by series index; the chart's start
    // selection when empty.
    std::vector<bool> activeSeries;
    // The notes in force of the cabinet (record::productKey) and the hash the
    // note chain ends with; none when the report is made without them.
    record::NotesInForce notes;
    QString notesProduct;
    QByteArray notesHash;
    QString reviewer;       // "Verifica": who reviews it; a blank line to sign by hand when empty
    int64_t registerId = 0; // the report's row in the register; 0 when it is not registered
};

struct ReportBlock {
    enum class Kind { Heading, Paragraph, Table, Chart };
    Kind kind = Kind::Paragraph;
    QString text;
    bool bold = false;
    TextTable table;
};

struct ReportContent {
    std::vector<ReportBlock> blocks;
    QString footer;                    // left part of every page's footer (program, generation date-time)
    QStringList chartTitle;            // the chart's title lines
    double chartFrom = 0, chartTo = 0; // the range as dates for the chart table
    int records = 0;                   // readings in the range
    int episodes = 0;
};

// The evidence of the request's range.
evidence::Evidence reportEvidence(const ReportRequest &r);

// The report's blocks; `e` is reportEvidence(r).
ReportContent buildReportContent(const ReportRequest &r, const evidence::Evidence &e);

// Display forms: one decimal and the unit; "dd/mm/yyyy hh:mm" (with
// `seconds`, "dd/mm/yyyy hh:mm:ss").
QString formatTemperature(double v);
QString formatTime(double v, bool seconds = false);

// "Glacelog 6.1": the program's name and version.
QString programName();

} // namespace gl::report
