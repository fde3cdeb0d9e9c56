// bench_report: the PDF report over a year of readings every 30 s of a
// two-compartment cabinet (1,051,200 readings in twelve monthly files),
// against a baseline measured in the same run on the same loaded tables: the
// statistics alone (the evidence of the range) plus one vector export of the
// chart of the same range (chart table built, the same series loaded,
// QCustomPlot's own PDF export). The import is the same for both and left out.
// Prints both medians, the ratio, the pages and the file size.
//
// Two years are measured. The benchmark year has the chart benchmark's
// episodes (a door opening every six hours in A, every 7.5 in B, a weekly
// 20-minute blackout that warms compartment A past its limit, some events):
// about 3,000 episodes. The import benchmark's sample year has an episode
// every 97 readings in every family (about 37,700), the cost of a very long
// episode list. The last line gives both: the benchmark year's ratio and size,
// then the sample year's ("dense").
//
//   bench_report [DATA_FOLDER]   (default: bench_report_data beside the binary;
//                                 the files are written on the first run and reused)
#include "ChartPlot.h"
#include "ChartSeries.h"
#include "ChartTable.h"
#include "ChartTableBuild.h"
#include "DateTime.h"
#include "DeviceLogWriter.h"
#include "Evidence.h"
#include "CabinetLoad.h"
#include "ReportFolder.h"
#include "ReportPdf.h"
#include "SampleReadings.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace gl;

namespace {

constexpr int kFiles = 12;
constexpr int kPerFile = 87600;
constexpr int kRuns = 3;

// `dense`: the sample readings as they are; otherwise their episodes
// replaced by the chart benchmark's.
void writeData(const QString &folder, bool dense)
{
    QDir().mkpath(folder);
    const QStringList cols = devicelog::DeviceLogWriter::allColumns();
    const auto col = [&](const char *n) { return cols.indexOf(QString::fromLatin1(n)); };
    const qsizetype door = col("door"), doorB = col("door_B"), mains = col("assenza_rete"), evA = col("eventi_A"),
                    evB = col("eventi_B"), evM = col("eventi_monitor"), s1 = col("s1");
    const double start = dt::fromParts(2023, 1, 1);
    qint64 id = 0;
    for (int f = 0; f < kFiles; ++f) {
        const QString path = folder + QStringLiteral("/logdb%1.db").arg(f + 1);
        QFile::remove(path);
        devicelog::DeviceLogWriter w(path);
        for (int i = 0; i < kPerFile; ++i, ++id) {
            QVariantList v = devicelog::sampleReadingValues(id + 1, start + double(id) * 30.0 / 86400.0, true);
            if (!dense) {
                const bool blackout = id % 20160 < 40;
                v[door] = int(id % 700 < 4);
                v[doorB] = int(id % 900 < 3);
                v[mains] = int(blackout);
                v[evA] = id % 5000 == 0 ? 8 : 0;
                v[evB] = 0;
                v[evM] = id % 9000 == 0 ? 2 : 0;
                if (blackout) v[s1] = v[s1].toDouble() + 5.5;
            }
            w.addValues(v);
        }
        w.finish();
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

struct Figures {
    double reportMs = 0, baseMs = 0, mb = 0;
    report::ReportResult written;
};

Figures measure(const QString &folder, bool dense)
{
    if (!QFileInfo::exists(folder + QStringLiteral("/logdb%1.db").arg(kFiles))) {
        std::printf("writing a year into %s ...\n", qPrintable(folder));
        std::fflush(stdout);
        writeData(folder, dense);
    }
    const std::unique_ptr<cabinet::Cabinet> c = cabinet::loadCabinet(folder, {.throwError = true});
    MemTable *log = &c->log();
    const report::ReportRequest r = report::folderReportRequest(*c);
    const double from = dt::fromDate(r.from), to = dt::fromDate(r.to);

    const QString out = QDir::temp().filePath(QStringLiteral("bench_report.pdf"));
    const QString chartOut = QDir::temp().filePath(QStringLiteral("bench_report_chart.pdf"));
    std::vector<double> reportMs, baseMs;
    Figures fig;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        fig.written = report::writeReport(r, out);
        reportMs.push_back(msSince(t));

        t.restart();
        evidence::EvidenceOptions o;
        o.from = r.from;
        o.to = r.to;
        const evidence::Evidence e = evidence::computeEvidence(*log, o);
        auto chartTable = chart::makeChartTable();
        chart::buildChartTable(*log, *chartTable, from, to);
        QCustomPlot plot;
        chart::ChartPlot cp(&plot, chartTable.get());
        cp.setTitleLines(chart::chartTitleLines(r.productCode, from, to));
        cp.reload();
        // The series the report's chart shows: those the window shows after importing a
        // two-compartment cabinet, and the state lanes.
        for (const char *box : chart::compartmentBSelectionBoxes())
            cp.setActive(chart::checkBoxByName(QString::fromLatin1(box))->series, true);
        for (int i = 0; i < chart::kSeriesCount; ++i)
            if (chart::chartSeries()[size_t(i)].kind == chart::SeriesKind::Point) cp.setActive(i, true);
        plot.savePdf(chartOut, 523, 288);
        baseMs.push_back(msSince(t));
        if (e.records != fig.written.records) std::fprintf(stderr, "bench_report: record counts differ\n");
    }
    fig.reportMs = median(reportMs);
    fig.baseMs = median(baseMs);
    fig.mb = double(QFileInfo(out).size()) / (1024.0 * 1024.0);
    std::printf("%s: readings %d, episodes %d, pages %d, %.2f MB\n", dense ? "sample year" : "benchmark year",
                fig.written.records, fig.written.episodes, fig.written.pages, fig.mb);
    std::printf("  report median %.0f ms, statistics + chart export median %.0f ms (%d runs): ratio %.2f\n",
                fig.reportMs, fig.baseMs, kRuns, fig.reportMs / fig.baseMs);
    std::fflush(stdout);
    QFile::remove(out);
    QFile::remove(chartOut);
    return fig;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QCoreApplication::applicationDirPath() + QStringLiteral("/bench_report_data");
    const Figures dense = measure(folder + QStringLiteral("/sample"), true);
    const Figures f = measure(folder + QStringLiteral("/year"), false);
    std::printf("report: ratio %.2f (target 1.5), size %.2f MB, dense ratio %.2f, dense size %.2f MB\n",
                f.reportMs / f.baseMs, f.mb, dense.reportMs / dense.baseMs, dense.mb);
    return 0;
}
