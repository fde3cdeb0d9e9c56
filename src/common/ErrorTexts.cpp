#include "ErrorTexts.h"

#include <QRegularExpression>
#include <QStringList>
#include <vector>

namespace gl {

namespace {

struct Wording {
    const char *english; // %1, %2 ... stand for the text's own parts
    const char *italian; // the same parts, UTF-8
    unsigned messages;   // bit n - 1 set: part %n is itself a message, worded the same way
};

// The most particular first: the generic "file: message" closes the list.
const Wording kWordings[] = {
    // Folders and imports.
    {"no log files (logdb*.db) in %1", "nessun file di log (logdb*.db) in %1", 0},
    {"%1: cannot list the folder: %2", "%1: impossibile leggere il contenuto della cartella: %2", 1u << 1},
    {"%1: no such folder", "%1: cartella inesistente", 0},
    {"%1: no such folder; its name is not valid UTF-8 text, which cannot be read here: rename the folder",
     "%1: cartella inesistente; il suo nome non è testo UTF-8 valido e non si può leggere: rinominare la cartella", 0},
    {"%1: the folder's names can be listed, but its files cannot be opened (%2: no permission to enter the folder)",
     "%1: i nomi della cartella si possono elencare, ma i suoi file non si possono aprire (%2: nessun permesso di "
     "entrare nella cartella)",
     1u << 1},
    {"%1: is a folder, not a log database", "%1: è una cartella, non un database di letture", 0},
    {"%1: row id %2, column %3: %4 is not %5", "%1: riga id %2, colonna %3: %4 non è %5", 1u << 4},
    {"%1: row id %2 has compartment B, but field '%3' not found in table 'log'",
     "%1: la riga id %2 ha il vano B, ma il campo '%3' manca nella tabella 'log'", 0},
    {"a 32-bit integer", "un intero a 32 bit", 0},
    {"a number", "un numero", 0},
    {"a finite number", "un numero finito", 0},
    {"a date-time", "una data e ora", 0},
    // Database files.
    {"No database file given", "Nessun file di database indicato", 0},
    {"Unable to open database file %1: not a regular file",
     "Impossibile aprire il file di database %1: non è un file regolare", 0},
    {"Unable to open database file %1: the file is empty", "Impossibile aprire il file di database %1: il file è vuoto",
     0},
    {"Unable to open database file %1: the file is cut short: %2 of %3 bytes",
     "Impossibile aprire il file di database %1: il file è troncato: %2 di %3 byte", 0},
    {"Unable to open database file %1: %2", "Impossibile aprire il file di database %1: %2", 1u << 1},
    {"Parameter '%1' not found", "Parametro '%1' non trovato", 0},
    {"Field '%1' not found in table '%2'", "Campo '%1' non trovato nella tabella '%2'", 0},
    {"Field '%1' not found", "Campo '%1' non trovato", 0},
    {"'%1' is a view, not a table", "'%1' è una vista, non una tabella", 0},
    {"'%1' is a virtual table, not a table", "'%1' è una tabella virtuale, non una tabella", 0},
    {"'%1' is not a table", "'%1' non è una tabella", 0},
    {"'%1' is not a valid value for field '%2'", "'%1' non è un valore valido per il campo '%2'", 0},
    // SQLite's own, as it words the faults of a device or reference file.
    {"file is not a database", "il file non è un database", 0},
    {"database disk image is malformed (%1)", "il file del database è danneggiato (%1)", 0},
    {"database disk image is malformed", "il file del database è danneggiato", 0},
    {"database is locked", "il database è bloccato", 0},
    {"unable to open database file", "impossibile aprire il file di database", 0},
    {"attempt to write a readonly database", "tentativo di scrivere in un database di sola lettura", 0},
    {"disk I/O error", "errore di lettura o scrittura su disco", 0},
    {"no such table: %1", "tabella inesistente: %1", 0},
    {"no such column: %1", "colonna inesistente: %1", 0},
    // The system's, as it words why a folder or file could not be read.
    {"Permission denied", "Permesso negato", 0},
    {"No such file or directory", "File o cartella inesistente", 0},
    // In-memory and reference tables.
    {"%1: Field '%2' not found", "%1: campo '%2' non trovato", 0},
    {"%1: Dataset not in edit or insert mode", "%1: la tabella non è in modifica o inserimento", 0},
    {"%1: Cannot perform this operation on an empty dataset", "%1: operazione impossibile su una tabella vuota", 0},
    {"%1: Cannot perform this operation on a closed dataset", "%1: operazione impossibile su una tabella chiusa", 0},
    {"%1: No index currently active", "%1: nessun indice attivo", 0},
    {"%1: Too many key values", "%1: troppi valori di chiave", 0},
    {"%1: the database is closed", "%1: il database è chiuso", 0},
    {"Unknown search kind '%1'", "Tipo di ricerca sconosciuto '%1'", 0},
    // Access codes.
    {"Unable to create the settings folder %1", "Impossibile creare la cartella delle impostazioni %1", 0},
    {"Unable to write the settings file %1: %2", "Impossibile scrivere il file delle impostazioni %1: %2", 0},
    {"Unable to write the settings file %1", "Impossibile scrivere il file delle impostazioni %1", 0},
    {"Unable to make the settings file %1 private", "Impossibile rendere privato il file delle impostazioni %1", 0},
    {"The password-hashing library could not be initialised", "La libreria di cifratura dei codici non si è avviata",
     0},
    {"No access level given", "Nessun livello di accesso indicato", 0},
    {"An access code cannot be empty", "Un codice di accesso non può essere vuoto", 0},
    {"Not enough memory to hash the access code", "Memoria insufficiente per cifrare il codice di accesso", 0},
    // A file's name, then what went wrong with it.
    {"%1: %2", "%1: %2", 1u << 1},
};

struct Pattern {
    QRegularExpression re;
    QString italian;
    unsigned messages;
};

// Each %n matches any text, the shortest that lets the rest match (so a
// message after "file: " keeps its own colons); the last one takes the rest.
QRegularExpression patternOf(const QString &english)
{
    static const QRegularExpression placeholder(QStringLiteral("%(\\d)"));
    QString re = QStringLiteral("^");
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(english); it.hasNext();) {
        const auto m = it.next();
        re += QRegularExpression::escape(english.mid(at, m.capturedStart() - at));
        re += QStringLiteral("(?<p%1>.*?)").arg(m.captured(1));
        at = m.capturedEnd();
    }
    re += QRegularExpression::escape(english.mid(at)) + QLatin1Char('$');
    return QRegularExpression(re, QRegularExpression::DotMatchesEverythingOption);
}

const std::vector<Pattern> &patterns()
{
    static const std::vector<Pattern> list = [] {
        std::vector<Pattern> p;
        for (const Wording &w : kWordings)
            p.push_back({patternOf(QString::fromUtf8(w.english)), QString::fromUtf8(w.italian), w.messages});
        return p;
    }();
    return list;
}

// %n of `form` replaced by parts[n - 1], in one pass (a part that holds
// "%1" stays as it is).
QString filled(const QString &form, const QStringList &parts)
{
    QString out;
    for (qsizetype i = 0; i < form.size(); ++i) {
        const QChar c = form[i];
        if (c == QLatin1Char('%') && i + 1 < form.size() && form[i + 1].isDigit()) {
            const int n = form[i + 1].digitValue();
            if (n >= 1 && n <= parts.size()) {
                out += parts[n - 1];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

QString shownErrorText(const QString &english, const std::function<QString(const QString &)> &translate)
{
    for (const Pattern &p : patterns()) {
        const QRegularExpressionMatch m = p.re.match(english);
        if (!m.hasMatch()) continue;
        QStringList parts;
        bool changed = false;
        for (int n = 1; n <= 9; ++n) {
            const QString name = QStringLiteral("p%1").arg(n);
            if (m.capturedStart(name) < 0) break;
            QString part = m.captured(name);
            if (p.messages & (1u << (n - 1))) {
                const QString worded = shownErrorText(part, translate);
                changed = changed || worded != part;
                part = worded;
            }
            parts << part;
        }
        // "file: message" is ours only when its message is.
        if (p.italian == QLatin1String("%1: %2") && !changed) return english;
        const QString form = translate ? translate(p.italian) : p.italian;
        return filled(form, parts);
    }
    return english;
}

} // namespace gl
