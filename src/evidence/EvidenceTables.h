#pragma once
// The evidence as in-memory tables, for the page "Episodi" (whose grids show
// them) and its XLSX export: one row per episode, one row per sensor with its
// statistics, one row per data gap.
#include "Evidence.h"

#include <QStringList>
#include <array>
#include <functional>
#include <memory>

namespace gl::evidence {

// The decoded messages of one event code of a family ("VANO", "MONITOR"),
// one per line, as the episode arrows show them.
using MessageLookup = std::function<QStringList(const QString &family, int32_t code)>;

// The messages of an event episode: those of each code in the order of the
// codes, each message once. Empty for other kinds or without a lookup.
QStringList episodeMessages(const Episode &e, const MessageLookup &messages);

// cdsEpisodi: Tipo (the kind's label), Inizio, Fine, Durata (seconds),
// Letture, Aperto ("in corso" when the run reaches an end of the readings
// considered, else "no"), Aperto_Inizio ("in corso" when it begins on the
// first reading of the range: it may have begun before), Allarme
// (temperature kinds: "sì" or "no"), Picco, Codici ("5, 7"), Messaggi
// (joined by " / "), Contesto (temperature kinds: what else happened around
// the excursion, see ExcursionContext), then the note in force: Nota (its
// summary), Causa, Azione, Decisione, Annotato_da, Annotato_il (null without a
// note; the record subsystem fills them). The words are Italian, shown
// through the dictionary.
// No index: rows in list order.
std::unique_ptr<MemTable> makeEpisodeTable(QObject *parent = nullptr);

// Which kinds a table shows; all of them by default.
using KindSet = std::array<bool, kEpisodeKindCount>;
constexpr KindSet allKinds()
{
    KindSet s{};
    for (bool &b : s) b = true;
    return s;
}

// Empties the table and fills it with the episodes of the chosen kinds, in
// list order, under one suspension of its views; its words go through
// `translate` (none: Italian). Returns, per storage row, the episode's index
// in e.episodes. `context` gives the Contesto of an episode (by its index
// in e.episodes); none leaves the column empty.
using EpisodeText = std::function<QString(size_t episode)>;
std::vector<int> fillEpisodeTable(MemTable &table, const Evidence &e, const KindSet &kinds = allKinds(),
                                  const MessageLookup &messages = {}, const Translate &translate = {},
                                  const EpisodeText &context = {});

// Writes the alarm flags of e into a table filled from it (after
// applyAlarmDelay): only the Allarme column changes.
void refreshAlarms(MemTable &table, const Evidence &e, const std::vector<int> &episodeOfRow,
                   const Translate &translate = {});

// cdsStatistiche: Sensore ("VANO A", "VANO B", "TS1", "TS2"), Letture, Min,
// Ora_Min, Max, Ora_Max, Media, MKT, Sopra, Sotto (seconds), Allarmi,
// Piu_Lungo (seconds), Primo_Allarme, Non_Plausibili (values left out). MKT and the alarm fields are null for
// the monitor's sensors; no "VANO B" row without compartment-B readings.
std::unique_ptr<MemTable> makeStatisticsTable(QObject *parent = nullptr);
void fillStatisticsTable(MemTable &table, const Evidence &e);

// cdsBuchi: Da, A (the Data of the two readings), Durata (seconds), one row per gap.
std::unique_ptr<MemTable> makeGapTable(QObject *parent = nullptr);
void fillGapTable(MemTable &table, const Evidence &e);

// What the user must be told beside the figures, one Italian sentence each,
// every text passed through `tr` (the dictionary; the text itself when
// unset) before its figures go in: readings at the zero date-time, time going
// back, equal times; and, per sensor, implausible values left out.
using Translate = std::function<QString(const QString &)>;
QStringList timeWarningTexts(const TimeWarnings &w, const Translate &tr = {});
QStringList implausibleTexts(const Evidence &e, const Translate &tr = {});

// The fields of these tables that hold seconds (shown as h:mm:ss), and those
// that hold computed means (shown with two decimals).
bool isSecondsField(const MemTable &table, int field);
bool isMeanField(const MemTable &table, int field);

} // namespace gl::evidence
