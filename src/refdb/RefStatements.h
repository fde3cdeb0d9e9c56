#pragma once
// The reference database Glacelog.db: how its connection is set up and the
// SQL of the four statements through which decoding and translation reach it.
#include "Sqlite.h"

#include <QString>

namespace gl::refdb {

// The file name, resolved against the working directory when opened.
inline constexpr const char *kReferenceFile = "Glacelog.db";

// Empties the parameter list and gives it "DriverID=SQLite" and "Database=<path>".
void setConnectionParams(gl::sql::Connection &conn, const QString &path);

// SQL texts (the lines joined by "\n").
QString sqlCercaErrori();             // :Tipologia, :Lingua, :Bit_Numero -> Bit_Errore
QString sqlCercoTraduzioneItaliano(); // :Lingua, :desc_lingua -> italiano
QString sqlCercoTraduzione();         // :Lingua, :Italiano -> desc_lingua
QString sqlCreoRigaTraduzione();      // :lingua, :italiano, :desc_lingua

// The alarm profiles' table (evidence/AlarmProfiles.h says what its columns
// mean). Unlike the three tables above, the program creates it in a file
// that lacks it and may be written.
inline constexpr const char *kProfileTable = "profili_allarme";
QString sqlCreoTabellaProfili();

} // namespace gl::refdb
