#include "RefSafety.h"

#include "Errors.h"
#include "RefStatements.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gl::refdb {

QString referenceFile(const sql::Connection &conn)
{
    return QDir::toNativeSeparators(conn.param(QStringLiteral("Database")));
}

// Group and other bits off; the owner keeps what the owner had (a file made
// read-only on purpose stays so).
void makeReferenceFilePrivate(const QString &file, QStringList &notes)
{
    struct stat st {};
    const QByteArray p = QFile::encodeName(file);
    if (::stat(p.constData(), &st) != 0 || (st.st_mode & 077) == 0) return;
    const QString shown = QDir::toNativeSeparators(file);
    if (st.st_uid == ::geteuid() && ::chmod(p.constData(), st.st_mode & 0700) == 0)
        notes << QStringLiteral("%1 era leggibile da altri utenti (contiene le password dei siti): ora lo è "
                                "solo dal suo proprietario")
                     .arg(shown);
    else
        notes << QStringLiteral("%1 è leggibile da altri utenti (contiene le password dei siti) e non è "
                                "possibile cambiarne i permessi")
                     .arg(shown);
}

void checkReferenceDb(sql::Connection &conn, QStringList &notes)
{
    sqlite3 *db = conn.handle();
    const QString file = referenceFile(conn);
    // Nothing in the file runs code of its own: its triggers could rewrite a
    // site or copy the passwords elsewhere on every insert of the dictionary.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    makeReferenceFilePrivate(conn.param(QStringLiteral("Database")), notes);

    // A view or a virtual table named like one of ours would run whatever it
    // holds on every look-up (a recursive view never ends).
    bool dictionary = false;
    {
        sql::Prepared list(db, QStringLiteral("SELECT name, type FROM pragma_table_list WHERE schema = 'main'"));
        while (list.step()) {
            const QString name = list.value(0).toString(), type = list.value(1).toString();
            const bool ours = name.compare(QLatin1String("Errori"), Qt::CaseInsensitive) == 0 ||
                              name.compare(QLatin1String("traduzioni"), Qt::CaseInsensitive) == 0 ||
                              name.compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0 ||
                              name.compare(QLatin1String(kProfileTable), Qt::CaseInsensitive) == 0;
            if (!ours) continue;
            if (type != QLatin1String("table"))
                throw UserError(QStringLiteral("%1: %2 non è una tabella ordinaria (%3)")
                                    .arg(file, name, type == QLatin1String("view") ? QStringLiteral("vista") : type));
            if (name.compare(QLatin1String("traduzioni"), Qt::CaseInsensitive) == 0) dictionary = true;
        }
    }
    QStringList triggers;
    {
        sql::Prepared list(db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'trigger' ORDER BY name"));
        while (list.step()) triggers << list.value(0).toString();
    }
    if (!triggers.isEmpty())
        notes << QStringLiteral("%1: trigger ignorati: %2").arg(file, triggers.join(QStringLiteral(", ")));

    // Every window translation looks texts up by language and text; without
    // these a large dictionary is scanned whole twice per caption. A file we
    // may not write is simply used as it is.
    const bool writable = ::access(QFile::encodeName(conn.param(QStringLiteral("Database"))).constData(), W_OK) == 0;
    if (dictionary && writable) {
        try {
            conn.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS traduzioni_lingua_desc_lingua ON traduzioni "
                                     "(Lingua, Desc_Lingua); CREATE INDEX IF NOT EXISTS traduzioni_lingua_italiano "
                                     "ON traduzioni (Lingua, Italiano);"));
        } catch (const UserError &) {
            // A locked or full file: the look-ups work without the indexes.
        }
    }
    // The alarm profiles are the program's own addition to the file: a file
    // made before them gets their (empty) table, so that the manager can fill
    // it. A file of another program, without the dictionary, is left alone.
    if (dictionary && writable) {
        try {
            conn.exec(sqlCreoTabellaProfili());
        } catch (const UserError &) {
            // Without it "Episodi" offers the controller's limits alone.
        }
    }
}

} // namespace gl::refdb
