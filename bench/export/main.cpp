// bench/export: a year of readings every 30 s (1,051,200) with the 26 columns
// of the user profile, exported through the grid export, against a minimal
// libxlsxwriter program writing the same cells in constant-memory mode, in
// the same run, alternately, medians quoted. Also the export with every cell
// through libxlsxwriter (the way small sheets still go), and the real-size
// split: the readings fill one worksheet and continue on "<name> (2)".
#include "../support/MinimalXlsx.h"
#include "DateTime.h"
#include "GridColumns.h"
#include "LogTable.h"
#include "PackageCheck.h"
#include "XlsxExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

using namespace gl;

namespace {

// A year at 2,880 readings a day. It is more than the 1,048,576 rows an xlsx worksheet can hold,
// so the export has to go on to a second sheet.
constexpr int kReadings = 1051200;

// The user profile's columns as the grid shows them, left to right.
const QStringList &kColumns = views::userProfileFields();

// The number from a line of the kernel's status file, in kB: for the key "VmRSS:", the line
// "VmRSS: 20480 kB" gives 20480. The key must include its colon. Returns -1 if the file or the
// line is missing.
long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Resets the peak resident size, so each phase measures its own growth.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 sets the recorded peak back to the present resident size. If the file
    // cannot be opened, the peak of earlier phases stays in force.
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// One timed run: its duration and how far its highest resident memory rose above the level at its
// start.
struct Figure {
    double seconds;
    double peakGrowthMb;
};

// The peak is reset before the starting level is read, so both refer to the same moment. With
// 204800 kB before and a peak of 256000 kB the growth is 51200 / 1024 = 50 MB. The clock is read
// before the status file, which therefore costs the run nothing.
template <class F>
Figure measure(F &&run)
{
    resetPeak();
    const long before = statusKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    run();
    const double s = t.nsecsElapsed() / 1e9;
    return {s, (statusKb("VmHWM:") - before) / 1024.0};
}

// Fills the columns by position: f[k] is the k-th name in kColumns, so a change in the order of
// that list calls for the same change in the numbers below.
std::unique_ptr<MemTable> buildReadings()
{
    auto t = devicelog::makeLogTable();
    t->reserve(kReadings);
    std::vector<int> f;
    for (const QString &c : kColumns) f.push_back(t->fieldByName(c));
    const double start = dt::fromParts(2024, 1, 1);
    t->disableControls();
    for (int i = 0; i < kReadings; ++i) {
        const double when = start + i * (30.0 / 86400.0);
        const QDateTime dtm = dt::toDateTime(when);
        // One wave takes about 251 readings, a little over two hours; the temperatures derived
        // from it are rounded to one decimal.
        const double wave = std::sin(i / 40.0);
        t->append();
        t->setFloat(f[0], when);
        t->setInt(f[1], dtm.time().hour());
        t->setInt(f[2], dtm.time().minute());
        t->setFloat(f[3], std::round((-18.0 + 2.5 * wave) * 10) / 10);
        t->setFloat(f[4], -18);
        t->setFloat(f[5], -12);
        t->setFloat(f[6], -25);
        t->setInt(f[7], i % 997 < 3);
        t->setInt(f[8], 1);
        t->setInt(f[9], i % 50000 < 20);
        t->setInt(f[10], i % 7919 == 0 ? 4 : 0);
        t->setInt(f[11], 40 + i % 20);
        t->setFloat(f[12], std::round((-17.5 + 2.0 * wave) * 10) / 10);
        t->setInt(f[13], 0);
        t->setFloat(f[14], std::round((-18.2 + wave) * 10) / 10);
        t->setFloat(f[15], std::round((-18.4 + wave) * 10) / 10);
        t->setFloat(f[16], std::round((2.0 + 1.5 * wave) * 10) / 10);
        t->setFloat(f[17], 2);
        t->setFloat(f[18], 8);
        t->setFloat(f[19], -1);
        t->setInt(f[20], i % 1009 < 2);
        t->setInt(f[21], 1);
        // assenza_rete_B (f[22]) is never read by the import: it stays null.
        t->setInt(f[23], 0);
        t->setInt(f[24], 50 + i % 15);
        t->setFloat(f[25], std::round((2.5 + 1.2 * wave) * 10) / 10);
        t->post();
    }
    t->enableControls();
    return t;
}

// The snapshot keeps a pointer to the table, so the table must outlive it. The field names serve
// as captions, the same texts the baseline writes in its header rows.
views::GridSnapshot snapshotOf(const MemTable &t)
{
    views::GridSnapshot s;
    s.table = &t;
    for (const QString &c : kColumns) s.fields.push_back(t.fieldByName(c));
    s.captions = kColumns;
    s.rows = t.order();
    return s;
}

// Sheet names and the last row of each (from its <dimension>), read with Python's zipfile.
QString sheetsOf(const QString &path)
{
    // Pairs the names in the workbook with sheet1.xml, sheet2.xml and so on by position. It reads
    // just the first 2048 bytes of a sheet, since the dimension stands near the top and the rest
    // is very large.
    const char *script = R"PY(
import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = re.findall(r'<sheet name="([^"]*)"', z.read('xl/workbook.xml').decode())
for i, n in enumerate(names, 1):
    head = z.open('xl/worksheets/sheet%d.xml' % i).read(2048).decode(errors='replace')
    print('%s: %s' % (n, re.search(r'<dimension ref="([^"]*)"', head).group(1)))
)PY";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    p.waitForFinished(-1);
    // Error output is appended, so a failure of the script appears in the report in place of the
    // sheet list.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_export_XXXXXX"));
    const auto table = buildReadings();
    const views::GridSnapshot snap = snapshotOf(*table);
    std::printf("bench/export: %d readings x %d columns (user profile)\n", kReadings, int(kColumns.size()));

    const QString ours = dir.filePath(QStringLiteral("Letture.xlsx")), base = dir.filePath(QStringLiteral("base.xlsx")),
                  lib = dir.filePath(QStringLiteral("Letture-libreria.xlsx"));
    std::vector<Figure> exports, bases, libs;
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    std::printf("worker threads: up to %u of %u cores\n", std::min(8u, std::thread::hardware_concurrency()),
                std::thread::hardware_concurrency());
    for (int round = 0; round < rounds; ++round) {
        // The window's way: with a progress callback, so the file is finished on a worker thread.
        views::XlsxExportOptions opt;
        qint64 ticks = 0;
        opt.progress = [&](const views::XlsxProgress &) { ++ticks; };
        const Figure e = measure([&] { views::writeXlsx(snap, ours, opt); });

        gl::bench::MinimalCells cells = gl::bench::minimalCells(snap);
        const Figure b = measure([&] { gl::bench::writeMinimalXlsx(base, QStringLiteral("base"), cells); });
        cells = {};
        views::XlsxExportOptions libOpt = opt;
        libOpt.parallelFromCells = std::numeric_limits<qint64>::max();
        const Figure l = measure([&] { views::writeXlsx(snap, lib, libOpt); });
        std::printf("round %d: export %.2f s (peak growth %.1f MB, %lld progress calls), baseline %.2f s (peak growth "
                    "%.1f MB), every cell through libxlsxwriter %.2f s, ratio %.2f\n",
                    round + 1, e.seconds, e.peakGrowthMb, ticks, b.seconds, b.peakGrowthMb, l.seconds,
                    e.seconds / b.seconds);
        exports.push_back(e);
        bases.push_back(b);
        libs.push_back(l);
        std::fflush(stdout);
    }
    const auto median = [](std::vector<Figure> v, double Figure::*field) {
        std::sort(v.begin(), v.end(), [&](const Figure &a, const Figure &b) { return a.*field < b.*field; });
        return v.size() % 2 ? v[v.size() / 2].*field : (v[v.size() / 2 - 1].*field + v[v.size() / 2].*field) / 2;
    };
    const double es = median(exports, &Figure::seconds), bs = median(bases, &Figure::seconds),
                 ls = median(libs, &Figure::seconds);
    // Memory freed by a round stays with the process and is reused by the next:
    // the first round's growth is the real one, so the largest is quoted.
    double em = 0;
    for (const Figure &e : exports) em = std::max(em, e.peakGrowthMb);
    std::printf("export:   %.2f s, peak memory growth %.1f MB (the largest of the rounds; target < 100 MB)\n", es, em);
    std::printf("baseline: %.2f s, peak memory growth %.1f MB (minimal libxlsxwriter program, constant memory)\n", bs,
                median(bases, &Figure::peakGrowthMb));
    std::printf("every cell through libxlsxwriter: %.2f s (ratio %.2f)\n", ls, ls / bs);
    QElapsedTimer check;
    check.start();
    const QString defect = views::packageDefect(ours);
    std::printf("read-back check of the export alone (part of its time): %.2f s%s\n", check.nsecsElapsed() / 1e9,
                defect.isEmpty() ? "" : qPrintable(QStringLiteral(" DEFECT: ") + defect));
    std::printf("file sizes: export %lld bytes, baseline %lld bytes\n", QFileInfo(ours).size(), QFileInfo(base).size());
    std::printf("sheets of the export:\n%s\n", qPrintable(sheetsOf(ours)));
    std::printf("xlsx: ratio %.2f (target 0.5), peak memory growth %.1f MB (target 100), medians of %d rounds\n",
                es / bs, em, rounds);
    return 0;
}
