#pragma once
// The fleet's rows as an in-memory table, for the page "Flotta" (whose grid
// shows it) and its XLSX export: one row per cabinet, in the order rows come in.
#include "FleetRow.h"
#include "MemTable.h"

#include <memory>

namespace gl::fleet {

// cdsFlotta: Cartella, Esito (the verdict's name), Sito, Product_Code, File, Letture, Da, A, Eta (seconds
// since the last reading), Buchi, Durata_Buchi (seconds), Implausibili,
// Avvisi, per compartment A_ / B_: Allarmi, Sopra, Sotto, Piu_Lungo
// (seconds), Primo_Allarme, MKT, Min, Max; Blackout, Errore. No index.
std::unique_ptr<MemTable> makeFleetTable(QObject *parent = nullptr);

// Appends and posts the row; `site` empty when the folder is no site's.
void appendFleetRow(MemTable &table, const FleetRow &row, const QString &site, double now);

// The fields that hold seconds (shown as h:mm:ss) and the one holding the verdict.
bool isFleetSecondsField(const MemTable &table, int field);
constexpr const char16_t *kVerdictField = u"Esito";

} // namespace gl::fleet
