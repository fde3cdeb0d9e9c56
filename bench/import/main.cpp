// bench_import: "Carica Letture" (loadCabinet) on a year of readings every 30 s of a
// two-compartment cabinet (1,051,200 readings in twelve monthly files, and the
// same year in one file), against a baseline measured in the same run: a
// plain SQLite C-API loop on one thread that reads every column of every row
// of the same files by its declared type, one file after the other, the files
// opened without SQLite's mutex as the import opens them (the loop with the
// mutex is printed too). Also prints the sqlite3 shell's time for
// `SELECT * FROM log ORDER BY id` over the files, and the import's peak
// resident memory per reading.
//
//   bench_import [DATA_FOLDER]   (default: bench_import_data beside the binary;
//                                 the files are written on the first run and
//                                 reused; the single file goes to DATA_FOLDER-single)
#include "../support/SqliteScan.h"
#include "CabinetLoad.h"
#include "DateTime.h"
#include "DeviceLogWriter.h"
#include "FileListing.h"
#include "LogImport.h"
#include "SampleReadings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace gl;
using namespace gl::devicelog;

namespace {

constexpr int kFiles = 12;
constexpr int kPerFile = 87600; // 365 days x 2880 readings / 12
constexpr int kRuns = 3;

// The year in `files` files of equal length.
void writeData(const QString &folder, int files)
{
    QDir().mkpath(folder);
    const double start = dt::fromParts(2023, 1, 1);
    qint64 id = 0;
    for (int f = 0; f < files; ++f) {
        const QString path = folder + QStringLiteral("/logdb%1.db").arg(f + 1);
        QFile::remove(path);
        DeviceLogWriter w(path);
        for (int i = 0; i < kFiles * kPerFile / files; ++i, ++id)
            w.addValues(sampleReadingValues(id + 1, start + double(id) * 30.0 / 86400.0, true));
        w.finish();
        std::printf("  wrote %s\n", qPrintable(path));
        std::fflush(stdout);
    }
}

// The log files of `folder`, written first when there are not `files` of them.
QStringList dataFiles(const QString &folder, int files)
{
    QStringList paths;
    for (const QString &n : listLogFiles(folder)) paths << folder + QLatin1Char('/') + n;
    if (paths.size() == files) return paths;
    std::printf("writing the year in %d files into %s\n", files, qPrintable(folder));
    writeData(folder, files);
    paths.clear();
    for (const QString &n : listLogFiles(folder)) paths << folder + QLatin1Char('/') + n;
    return paths;
}

long long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(std::strlen(key))).trimmed().split(' ').first().toLongLong();
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

double threadCpu()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // "--import-only": a single import and nothing else, for a profiler.
    const bool importOnly = argc > 2 && std::strcmp(argv[2], "--import-only") == 0;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QCoreApplication::applicationDirPath() + QStringLiteral("/bench_import_data");
    if (importOnly) {
        cabinet::Cabinet c;
        QElapsedTimer t;
        t.start();
        const ImportResult &r = cabinet::loadCabinet(c, folder);
        std::printf("import %.3f s, %d readings %s\n", double(t.nsecsElapsed()) / 1e9, c.log().recordCount(),
                    qPrintable(r.error));
        return 0;
    }
    const QString singleFolder = folder + QStringLiteral("-single");
    const QStringList paths = dataFiles(folder, kFiles);
    const QStringList singlePaths = dataFiles(singleFolder, 1);
    const long long readings = (long long)kFiles * kPerFile;

    // Peak memory: the first import, with the process's peak reset just before it.
    long long peakKb = 0, baseKb = 0;
    std::vector<double> imp, base, baseNoMutex, posting, single, baseSingle;
    int records = 0;
    for (int run = 0; run < kRuns; ++run) {
        long long cells = 0;
        base.push_back(gl::bench::sqliteScan(paths, cells));
        baseNoMutex.push_back(gl::bench::sqliteScan(paths, cells, SQLITE_OPEN_NOMUTEX));
        cabinet::Cabinet c;
        MemTable *log = &c.log();
        if (run == 0) {
            baseKb = statusKb("VmRSS:");
            resetPeak();
        }
        QElapsedTimer t;
        t.start();
        const double cpu0 = threadCpu();
        const ImportResult &r = cabinet::loadCabinet(c, folder);
        imp.push_back(double(t.nsecsElapsed()) / 1e9);
        posting.push_back(threadCpu() - cpu0);
        if (run == 0) peakKb = statusKb("VmHWM:");
        if (!r.ok()) {
            std::printf("import failed: %s\n", qPrintable(r.error));
            return 1;
        }
        records = log->recordCount();
        std::printf("run %d: import %.3f s, baseline %.3f s, no mutex %.3f s (%lld cells), table storage %.1f MB\n",
                    run + 1, imp.back(), base.back(), baseNoMutex.back(), cells, double(log->storageBytes()) / 1e6);
        std::fflush(stdout);
    }
    // The same year in one file.
    for (int run = 0; run < kRuns; ++run) {
        long long cells = 0;
        baseSingle.push_back(gl::bench::sqliteScan(singlePaths, cells, SQLITE_OPEN_NOMUTEX));
        cabinet::Cabinet c;
        QElapsedTimer t;
        t.start();
        const ImportResult &r = cabinet::loadCabinet(c, singleFolder);
        single.push_back(double(t.nsecsElapsed()) / 1e9);
        if (!r.ok() || c.log().recordCount() != records) {
            std::printf("single-file import failed: %d readings %s\n", c.log().recordCount(), qPrintable(r.error));
            return 1;
        }
        std::printf("run %d, one file: import %.3f s, baseline no mutex %.3f s (%lld cells)\n", run + 1, single.back(),
                    baseSingle.back(), cells);
        std::fflush(stdout);
    }

    // The sqlite3 shell over the same files, as a user would time it.
    QElapsedTimer t;
    t.start();
    for (const QString &p : paths) {
        QProcess sh;
        sh.setStandardOutputFile(QProcess::nullDevice());
        sh.start(QStringLiteral("sqlite3"),
                 {QStringLiteral("-readonly"), p, QStringLiteral("SELECT * FROM log ORDER BY id")});
        sh.waitForFinished(-1);
    }
    const double shell = double(t.nsecsElapsed()) / 1e9;

    const double mi = median(imp), mb = median(base);
    std::printf("\nreadings: %d of %lld expected, %d files\n", records, readings, int(paths.size()));
    std::printf("import (median of %d):            %.3f s\n", kRuns, mi);
    std::printf("baseline C-API loop (median):     %.3f s\n", mb);
    std::printf("ratio import / baseline:          %.2f\n", mi / mb);
    // The import opens device files without SQLite's per-call mutex, so the
    // headline compares it with the same loop so opened.
    const double mn = median(baseNoMutex);
    std::printf("baseline loop, no mutex (median): %.3f s, ratio import / it %.2f (target <= 0.5)\n", mn, mi / mn);
    std::printf("  of which CPU of the posting thread (median): %.3f s (the files are read ahead on worker threads)\n",
                median(posting));
    std::printf("sqlite3 shell SELECT * ORDER BY id: %.3f s (import / shell %.2f)\n", shell, mi / shell);
    std::printf("peak RSS during the import:       %.1f MB = %.0f bytes/reading (target < 450); "
                "%.0f bytes/reading above the RSS before it\n",
                double(peakKb) / 1024.0, double(peakKb) * 1024.0 / double(readings),
                double(peakKb - baseKb) * 1024.0 / double(readings));
    const double ms = median(single), mbs = median(baseSingle);
    std::printf("one file: import (median) %.3f s, baseline no mutex (median) %.3f s, ratio %.2f (target <= 0.5)\n", ms,
                mbs, ms / mbs);
    std::printf("import: ratio %.2f (target 0.5), single %.2f (target 0.5), %.0f bytes/reading (target 200)\n", mi / mn,
                ms / mbs, double(peakKb) * 1024.0 / double(readings));
    return 0;
}
