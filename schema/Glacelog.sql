-- Schema of the reference database Glacelog.db. The program expects these
-- three tables and never creates or alters them; apply this file to a new,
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
