// Start-up of the window on a reference database whose dictionary holds a
// million rows, against start-up on one holding only the window's own texts,
// both in this run. Also the dictionary look-ups of one start-up replayed on
// the large file as an older file has it (no index) and as the program leaves
// it (indexed): the part the indexes change.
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
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

using gl::bench::SilentPrompts;

QStringList g_selects; // the look-ups of a start-up, parameters filled in
int recordSelect(unsigned, void *, void *stmt, void *)
{
    char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(stmt));
    if (sql && QByteArray(sql).startsWith("SELECT")) g_selects << QString::fromUtf8(sql);
    sqlite3_free(sql);
    return 0;
}

gl::sql::Connection &openFile(gl::sql::Connection &c, const QString &path)
{
    c.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + path);
    c.open();
    return c;
}

// Milliseconds from creating the window to its first show done.
double startUp(const QString &dir, bool record = false)
{
    QDir::setCurrent(dir);
    QElapsedTimer t;
    t.start();
    TFRM_Main window;
    if (record) {
        const TFRM_MainTestSurface s(window);
        sqlite3_trace_v2(s.SQLConnection().handle(), SQLITE_TRACE_STMT, recordSelect, nullptr);
    }
    window.show();
    QCoreApplication::processEvents();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    QDir::setCurrent(QDir::tempPath());
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Microseconds per look-up, replaying `n` of the recorded look-ups.
double replay(const QString &path, int n)
{
    gl::sql::Connection c(QString(), gl::sql::Connection::Mode::ReadOnly);
    openFile(c, path);
    volatile long sink = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        gl::sql::Prepared st(c.handle(), g_selects[i * g_selects.size() / n]);
        while (st.step()) ++sink;
    }
    return double(t.nsecsElapsed()) / 1e3 / n;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentPrompts prompts;
    gl::installPrompts(&prompts);
    QTemporaryDir tmp;
    const QString small = tmp.filePath(QStringLiteral("small")), large = tmp.filePath(QStringLiteral("large"));
    QDir().mkpath(small);
    QDir().mkpath(large);
    {
        gl::sql::Connection c;
        QFile schema(QStringLiteral(GLACELOG_SOURCE_DIR "/schema/Glacelog.sql"));
        if (!schema.open(QIODevice::ReadOnly)) return 1;
        openFile(c, small + QStringLiteral("/Glacelog.db")).exec(QString::fromUtf8(schema.readAll()));
    }
    startUp(small); // fills the window's own "IT" rows, as a first start does

    // The large file: the same rows, then a million more of other texts in the
    // five languages, without the indexes (as a file made before them).
    const QString largeDb = large + QStringLiteral("/Glacelog.db"), unindexed = tmp.filePath(QStringLiteral("un.db"));
    QFile::copy(small + QStringLiteral("/Glacelog.db"), unindexed);
    {
        gl::sql::Connection c;
        openFile(c, unindexed);
        c.exec(QStringLiteral("DROP INDEX traduzioni_lingua_desc_lingua; DROP INDEX traduzioni_lingua_italiano;"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                              "INSERT INTO traduzioni (Lingua, Italiano, Desc_Lingua) SELECT "
                              "substr('ITESDEFREN', 1 + 2 * (i % 5), 2), 'testo numero ' || i, 'text number ' || i "
                              "FROM n;"));
    }

    std::vector<double> smallRuns, largeRuns;
    for (int i = 0; i < 3; ++i) smallRuns.push_back(startUp(small, i == 0));
    QFile::copy(unindexed, largeDb);
    const double firstLarge = startUp(large); // builds the indexes
    for (int i = 0; i < 3; ++i) largeRuns.push_back(startUp(large));

    const int lookups = int(g_selects.size());
    const double withoutIndex = replay(unindexed, 40), withIndex = replay(largeDb, std::min(lookups, 400));
    const double ratio = median(largeRuns) / median(smallRuns);
    std::printf("dictionary rows: 1,000,000 + the window's; look-ups per window translation: %d\n", lookups);
    std::printf("start-up, window's texts only: %.1f ms (median of 3)\n", median(smallRuns));
    std::printf("start-up, million-row dictionary: %.1f ms (median of 3); first start, indexes built: %.1f ms\n",
                median(largeRuns), firstLarge);
    std::printf("look-up on the million rows: %.1f us without the indexes (a window translation's %.1f s), %.1f us "
                "with them\n",
                withoutIndex, withoutIndex * lookups / 1e6, withIndex);
    std::printf("dictionary: ratio %.2f (target 2); look-up without / with the indexes %.0fx\n", ratio,
                withoutIndex / withIndex);
    return 0;
}
