-- Schema of the reference database Glacelog.db. The program expects the
-- first three tables and never creates or alters them (it adds the alarm
-- profiles' table, the last one, to a file that lacks it); apply this file to a new,
-- empty database, readable by its owner alone (it holds the sites' passwords):
--   (umask 077; sqlite3 Glacelog.db < schema/Glacelog.sql)
CREATE TABLE IF NOT EXISTS Errori (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  Lingua     TEXT,
  Tipologia  TEXT,
  Bit_Numero INTEGER,
  Bit_Errore TEXT
);
CREATE TABLE IF NOT EXISTS traduzioni (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  Lingua      TEXT,
  Italiano    TEXT,
  Desc_Lingua TEXT
);
CREATE TABLE IF NOT EXISTS ftp (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  Nome     TEXT,
  Host     TEXT,
  User     TEXT,
  Password TEXT,
  Porta    INTEGER,
  Cartella TEXT
);
-- The dictionary is looked up by language and text, twice per caption of
-- every window translation (the program adds these to a file that lacks them).
CREATE INDEX IF NOT EXISTS traduzioni_lingua_desc_lingua ON traduzioni (Lingua, Desc_Lingua);
CREATE INDEX IF NOT EXISTS traduzioni_lingua_italiano ON traduzioni (Lingua, Italiano);
-- Alarm profiles: per compartment an acceptance range (Min / Max, both empty:
-- the controller's logged limits), a warning band (Avviso_Min / Avviso_Max),
-- an alarm delay in seconds (Ritardo) and its mode (Modo_Ritardo: single or
-- cumulative); an empty delay or mode takes the one chosen beside.
CREATE TABLE IF NOT EXISTS profili_allarme (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  Nome           TEXT,
  Min_A          REAL,
  Max_A          REAL,
  Avviso_Min_A   REAL,
  Avviso_Max_A   REAL,
  Ritardo_A      INTEGER,
  Modo_Ritardo_A TEXT,
  Min_B          REAL,
  Max_B          REAL,
  Avviso_Min_B   REAL,
  Avviso_Max_B   REAL,
  Ritardo_B      INTEGER,
  Modo_Ritardo_B TEXT
);
