#pragma once
// The import's baseline: a plain SQLite C-API loop on one thread that reads
// every column of every row of the device files by its declared type, one
// file after the other. The import opens device files without SQLite's
// per-call mutex, so benchmarks compare it with the loop so opened
// (`extraFlags` SQLITE_OPEN_NOMUTEX).
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace gl::bench {

// Seconds the loop took over `paths`; `cells` is how many values it read.
inline double sqliteScan(const QStringList &paths, long long &cells, int extraFlags = 0)
{
    QElapsedTimer t;
    t.start();
    double sum = 0;
    cells = 0;
    for (const QString &p : paths) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(p.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | extraFlags, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM log ORDER BY id", -1, &st, nullptr);
        const int n = sqlite3_column_count(st);
        std::vector<int> kind(size_t(n), 0); // 0 integer, 1 real, 2 text
        for (int c = 0; c < n; ++c) {
            const char *d = sqlite3_column_decltype(st, c);
            kind[size_t(c)] = !d ? 2 : std::strcmp(d, "REAL") == 0 ? 1 : std::strcmp(d, "INTEGER") == 0 ? 0 : 2;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                switch (kind[size_t(c)]) {
                case 0:
                    sum += double(sqlite3_column_int64(st, c));
                    break;
                case 1:
                    sum += sqlite3_column_double(st, c);
                    break;
                default:
                    sum += double(sqlite3_column_bytes(st, c)) + (sqlite3_column_text(st, c) ? 1 : 0);
                }
            }
            cells += n;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    if (sum == 42.0) std::printf(" "); // keeps the reads
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace gl::bench
