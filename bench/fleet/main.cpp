// bench_fleet: `glacelog-cli fleet` over 48 cabinets of one month each (87,600
// readings every 30 s per cabinet, half of them with compartment B) against
// a baseline measured in the same run: `glacelog-cli stats` on each cabinet
// folder, one after the other. Then the same fleet run again with nothing
// changed (every row from the cache) against the first, and the fleet's peak
// resident memory against that of `stats` on the largest cabinet alone (its
// whole import). Beside them, a fleet of cabinets whose file wrapped round
// (the later days in its first rows), which the fleet must load whole: its
// peak against that of `stats` on one of them.
//
//   bench_fleet [DATA_FOLDER]   (default: bench_fleet_data beside the binary;
//                                the files are written on the first run and reused)
#include "DateTime.h"
#include "DeviceLogWriter.h"
#include "SampleReadings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

using namespace gl;
using namespace gl::devicelog;

namespace {

constexpr int kCabinets = 48;
constexpr int kPerCabinet = 87600; // a month of readings every 30 s (a year's twelfth)
constexpr int kRuns = 3;
constexpr int kWrapped = 15; // cabinets of the fleet loaded whole: a worker each on the build machine

QString cabinetName(int i) { return QStringLiteral("cabinet%1").arg(i + 1, 2, 10, QLatin1Char('0')); }

// Two months written through the device-file writer (one with compartment B,
// one without), each copied into half of the cabinet folders.
void writeData(const QString &root)
{
    QDir().mkpath(root);
    const double start = dt::fromParts(2024, 3, 1);
    for (int kind = 0; kind < 2; ++kind) {
        const QString first = root + QLatin1Char('/') + cabinetName(kind) + QStringLiteral("/logdb1.db");
        QDir().mkpath(QFileInfo(first).absolutePath());
        QFile::remove(first);
        {
            DeviceLogWriter w(first);
            for (int i = 0; i < kPerCabinet; ++i)
                w.addValues(sampleReadingValues(i + 1, start + double(i) * 30.0 / 86400.0, kind == 0));
            w.finish();
        }
        for (int c = kind + 2; c < kCabinets; c += 2) {
            const QString dir = root + QLatin1Char('/') + cabinetName(c);
            QDir().mkpath(dir);
            QFile::remove(dir + QStringLiteral("/logdb1.db"));
            QFile::copy(first, dir + QStringLiteral("/logdb1.db"));
        }
    }
    std::printf("  wrote %d cabinets of %d readings into %s\n", kCabinets, kPerCabinet, qPrintable(root));
}

// The month of compartment A alone in one file whose rows wrapped round (a
// ring log: the later days in the first rows): readings out of order as
// loaded, so each cabinet is loaded whole.
void writeWrapped(const QString &root)
{
    const double start = dt::fromParts(2024, 3, 1);
    const QString first = root + QLatin1Char('/') + cabinetName(0) + QStringLiteral("/logdb1.db");
    QDir().mkpath(QFileInfo(first).absolutePath());
    QFile::remove(first);
    {
        DeviceLogWriter w(first);
        for (int k = 0; k < kPerCabinet; ++k) {
            const int i = (k + kPerCabinet / 2) % kPerCabinet;
            w.addValues(sampleReadingValues(k + 1, start + double(i) * 30.0 / 86400.0, false));
        }
        w.finish();
    }
    for (int c = 1; c < kWrapped; ++c) {
        const QString dir = root + QLatin1Char('/') + cabinetName(c);
        QDir().mkpath(dir);
        QFile::remove(dir + QStringLiteral("/logdb1.db"));
        QFile::copy(first, dir + QStringLiteral("/logdb1.db"));
    }
    std::printf("  wrote %d cabinets of a wrapped-round file into %s\n", kWrapped, qPrintable(root));
}

// The bytes of a cabinet folder's files.
qint64 folderBytes(const QString &dir)
{
    qint64 n = 0;
    for (const QFileInfo &f : QDir(dir).entryInfoList(QDir::Files)) n += f.size();
    return n;
}

struct Run {
    double seconds = 0;
    long maxRssKb = 0;
    int status = -1;
};

// One run of the program with its output thrown away: wall time and peak
// resident memory (of the child alone).
Run runCli(const QStringList &args)
{
    std::vector<QByteArray> bytes{QByteArrayLiteral(GLACELOG_CLI)};
    for (const QString &a : args) bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (auto &b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    timespec t0{}, t1{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = 0;
    Run r;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) return r;
    int st = 0;
    rusage ru{};
    wait4(pid, &st, 0, &ru);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    posix_spawn_file_actions_destroy(&fa);
    r.seconds = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) / 1e9;
    r.maxRssKb = ru.ru_maxrss;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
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
    const QString root =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath() + "/bench_fleet_data";
    if (!QFileInfo::exists(root + QLatin1Char('/') + cabinetName(kCabinets - 1) + QStringLiteral("/logdb1.db")))
        writeData(root);
    const QString wrapped = root + QStringLiteral("_wrapped");
    if (!QFileInfo::exists(wrapped + QLatin1Char('/') + cabinetName(kWrapped - 1) + QStringLiteral("/logdb1.db")))
        writeWrapped(wrapped);
    // "Importing the largest cabinet alone": `stats` on the folder with the most bytes.
    int largest = 0;
    for (int c = 1; c < kCabinets; ++c)
        if (folderBytes(root + QLatin1Char('/') + cabinetName(c)) >
            folderBytes(root + QLatin1Char('/') + cabinetName(largest)))
            largest = c;

    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    const QString cacheFile = cacheHome.path() + QStringLiteral("/Glacelog/fleet.json");

    std::vector<double> baseline, fleet, rerun;
    long fleetPeakKb = 0, statsPeakKb = 0, wholePeakKb = 0, wholeStatsPeakKb = 0;
    for (int run = 0; run < kRuns; ++run) {
        double b = 0;
        for (int c = 0; c < kCabinets; ++c) {
            const Run s = runCli({QStringLiteral("stats"), root + QLatin1Char('/') + cabinetName(c)});
            if (s.status != 0) {
                std::printf("stats failed on %s\n", qPrintable(cabinetName(c)));
                return 1;
            }
            b += s.seconds;
            if (c == largest) statsPeakKb = std::max(statsPeakKb, s.maxRssKb);
        }
        baseline.push_back(b);

        QFile::remove(cacheFile);
        const Run f = runCli({QStringLiteral("fleet"), root, QStringLiteral("--jsonl")});
        const Run again = runCli({QStringLiteral("fleet"), root, QStringLiteral("--jsonl")});
        if (f.status != 0 || again.status != 0) {
            std::printf("fleet failed\n");
            return 1;
        }
        fleet.push_back(f.seconds);
        rerun.push_back(again.seconds);
        fleetPeakKb = std::max(fleetPeakKb, f.maxRssKb);

        QFile::remove(cacheFile);
        const Run whole = runCli({QStringLiteral("fleet"), wrapped, QStringLiteral("--jsonl")});
        const Run one = runCli({QStringLiteral("stats"), wrapped + QLatin1Char('/') + cabinetName(0)});
        if (whole.status != 0 || one.status != 0) {
            std::printf("fleet of wrapped-round cabinets failed\n");
            return 1;
        }
        wholePeakKb = std::max(wholePeakKb, whole.maxRssKb);
        wholeStatsPeakKb = std::max(wholeStatsPeakKb, one.maxRssKb);
        std::printf("run %d: stats one by one %.3f s, fleet %.3f s, fleet again %.3f s, fleet peak %.1f MB; "
                    "%d cabinets loaded whole %.3f s, peak %.1f MB\n",
                    run + 1, b, f.seconds, again.seconds, double(f.maxRssKb) / 1024.0, kWrapped, whole.seconds,
                    double(whole.maxRssKb) / 1024.0);
        std::fflush(stdout);
    }
    const double ratio = median(fleet) / median(baseline);
    const double rerunRatio = median(rerun) / median(fleet);
    std::printf("medians: stats one by one %.3f s, fleet %.3f s, fleet again %.3f s\n", median(baseline), median(fleet),
                median(rerun));
    const double memory = double(fleetPeakKb) / double(statsPeakKb);
    std::printf("peak memory: fleet %.1f MB, stats on the largest cabinet (%s) %.1f MB (%.2fx)\n",
                double(fleetPeakKb) / 1024.0, qPrintable(cabinetName(largest)), double(statsPeakKb) / 1024.0, memory);
    std::printf("peak memory, cabinets loaded whole: fleet %.1f MB, stats on one %.1f MB (%.2fx)\n",
                double(wholePeakKb) / 1024.0, double(wholeStatsPeakKb) / 1024.0,
                double(wholePeakKb) / double(wholeStatsPeakKb));
    std::printf("fleet: ratio %.3f (target 0.2), rerun %.3f (target 0.05), peak %.0f MB, memory %.2f (target 1.5)\n",
                ratio, rerunRatio, double(fleetPeakKb) / 1024.0, memory);
    return 0;
}
