// One whole-window translation on a dictionary that knows every text of the
// main window in all five languages, against a bare prepared SELECT of the
// same rows: the cost of a look-up through our statements and the walk.
#include "../support/SilentPrompts.h"
#include "FMain.h"
#include "FMainTestSurface.h"
#include "Prompts.h"
#include "Sqlite.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

using gl::bench::SilentPrompts;

// Raised by the trace callback and read once after the timed rounds. It counts every statement the
// traced connection starts, whatever its purpose.
int g_statements = 0;
int countStatements(unsigned, void *, void *, void *)
{
    ++g_statements;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentPrompts prompts;
    // Installed before the window exists, so prompts raised during its start-up are answered too.
    // Being declared earlier, the object also outlives the window.
    gl::installPrompts(&prompts);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Glacelog.db"));
    {
        // The inner scope destroys this connection before the window is built.
        gl::sql::Connection c;
        c.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + db);
        QFile schema(QStringLiteral(GLACELOG_SOURCE_DIR "/schema/Glacelog.sql"));
        if (!schema.open(QIODevice::ReadOnly)) return 1;
        c.exec(QString::fromUtf8(schema.readAll()));
    }
    // Relative paths used from here on resolve inside the temporary folder, so this has to precede
    // the window's construction.
    QDir::setCurrent(dir.path());
    TFRM_Main window; // start-up fills the "IT" rows
    window.show();
    const TFRM_MainTestSurface w(window);
    app.processEvents();

    // Every text in the four other languages too: translating IT to EN then
    // finds a row for each and inserts nothing.
    w.SQLConnection().exec(
        QStringLiteral("INSERT INTO traduzioni (Lingua, Italiano, Desc_Lingua) SELECT l.c, t.Italiano, t.Italiano "
                       "FROM traduzioni t, (SELECT 'ES' AS c UNION SELECT 'DE' UNION SELECT 'FR' UNION SELECT 'EN') l "
                       "WHERE t.Lingua = 'IT'"));
    // With 100 "IT" rows and no others beforehand, the insert above adds 4 x 100 and the count is
    // 500.
    int rows = 0;
    {
        gl::sql::Statement n(w.SQLConnection(), QStringLiteral("SELECT count(*) FROM traduzioni"));
        n.open();
        rows = n.value(0).toInt();
    }

    // Tracing covers the timed rounds alone. It is switched off before the baseline, which uses
    // the same connection and would otherwise add to the count and pay for the callback.
    sqlite3_trace_v2(w.SQLConnection().handle(), SQLITE_TRACE_STMT, countStatements, nullptr);
    const int rounds = 20;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i) w.TraducoOggetti(&window, QStringLiteral("EN"), QStringLiteral("EN"));
    const double oursNs = double(t.nsecsElapsed()) / rounds;
    sqlite3_trace_v2(w.SQLConnection().handle(), 0, nullptr, nullptr);
    // Average per round: 8,000 statements over 20 rounds give 400.
    const int lookups = g_statements / rounds;

    // Baseline: the same look-ups with bare prepared SELECTs: for every text
    // of the window its Italian form by the shown text, then its translation.
    QList<QByteArray> texts;
    {
        // The texts are fetched and converted to UTF-8 before the timer restarts, so the baseline
        // measures neither.
        gl::sql::Statement all(w.SQLConnection(),
                               QStringLiteral("SELECT Italiano FROM traduzioni WHERE Lingua = 'EN'"));
        for (all.open(); !all.eof(); all.next()) texts << all.value(0).toString().toUtf8();
    }
    // Both statements are prepared once, outside the timing, and reused through reset.
    gl::sql::Prepared byShown(
        w.SQLConnection().handle(),
        QStringLiteral("SELECT italiano FROM traduzioni t WHERE t.Lingua = ? AND t.desc_lingua = ?"));
    gl::sql::Prepared byItalian(
        w.SQLConnection().handle(),
        QStringLiteral("SELECT desc_lingua FROM traduzioni t WHERE t.Lingua = ? AND t.Italiano = ?"));
    const QByteArray lang("EN");
    long sink = 0;
    int baseLookups = 0;
    // SQLITE_STATIC makes SQLite keep the pointers without copying, which holds because both byte
    // arrays outlive the step. The reset readies the statement for the next bind.
    const auto lookUp = [&](sqlite3_stmt *st, const QByteArray &text) {
        sqlite3_bind_text(st, 1, lang.constData(), int(lang.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, text.constData(), int(text.size()), SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) sink += sqlite3_column_bytes(st, 0);
        sqlite3_reset(st);
        ++baseLookups;
    };
    t.restart();
    for (int i = 0; i < rounds; ++i)
        for (const QByteArray &text : texts) {
            // One text serves both queries because the inserted rows carry the Italian form as
            // their translation.
            lookUp(byShown.get(), text);
            lookUp(byItalian.get(), text);
        }
    const double baseNs = double(t.nsecsElapsed()) / baseLookups;
    // Both figures are per round: 4,000,000 ns over 400 look-ups give 10,000 ns, printed as 10.0
    // us.
    const double perLookup = oursNs / lookups;
    std::printf("dictionary rows: %d\n", rows);
    std::printf("look-ups per window translation: %d\n", lookups);
    std::printf("window translation: %.3f ms, %.1f us per look-up\n", oursNs / 1e6, perLookup / 1e3);
    std::printf("bare prepared SELECT: %.1f us per look-up (sink %ld)\n", baseNs / 1e3, sink);
    std::printf("ratio per look-up: %.2fx (target <= 3x)\n", perLookup / baseNs);
    std::printf("translate: ratio %.2f (target 3)\n", perLookup / baseNs);
    return 0;
}
