#include "RefStatements.h"

#include <QStringList>

namespace gl::refdb {

void setConnectionParams(gl::sql::Connection &conn, const QString &path)
{
    conn.params().clear();
    conn.params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + path;
}

static QString lines(std::initializer_list<const char *> ls)
{
    QStringList out;
    for (const char *l : ls) out << QString::fromUtf8(l);
    return out.join(QLatin1Char('\n'));
}

QString sqlCercaErrori()
{
    return lines({"SELECT Bit_Errore", "from errori e",
                  "where e.Tipologia = :Tipologia and e.Lingua = :Lingua and Bit_Numero = :Bit_Numero"});
}

QString sqlCercoTraduzioneItaliano()
{
    return lines({"SELECT italiano", "from traduzioni t", "where t.Lingua = :Lingua and t.desc_lingua = :desc_lingua"});
}

QString sqlCercoTraduzione()
{
    // The last line ends in a blank; kept byte for byte so the text stays the one the program always ran.
    return lines({"SELECT desc_lingua", "from traduzioni t", "where t.Lingua = :Lingua and t.Italiano = :Italiano "});
}

QString sqlCreoRigaTraduzione()
{
    return lines(
        {"insert into traduzioni (lingua, italiano, desc_lingua)", "values (:lingua, :italiano, :desc_lingua)"});
}

QString sqlCreoTabellaProfili()
{
    return lines({"CREATE TABLE IF NOT EXISTS profili_allarme (", "  ID             INTEGER PRIMARY KEY AUTOINCREMENT,",
                  "  Nome           TEXT,", "  Min_A          REAL,", "  Max_A          REAL,",
                  "  Avviso_Min_A   REAL,", "  Avviso_Max_A   REAL,", "  Ritardo_A      INTEGER,",
                  "  Modo_Ritardo_A TEXT,", "  Min_B          REAL,", "  Max_B          REAL,",
                  "  Avviso_Min_B   REAL,", "  Avviso_Max_B   REAL,", "  Ritardo_B      INTEGER,",
                  "  Modo_Ritardo_B TEXT", ")"});
}

} // namespace gl::refdb
