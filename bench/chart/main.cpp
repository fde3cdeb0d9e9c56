// "Creo Grafico" over a year of readings (1,051,200 at 30 s) and the chart's
// replots, each against a baseline measured in the same run:
//   table build   vs copying the same 29 values per reading into plain vectors;
//   replots       vs QCustomPlot drawing the same points from prepared vectors.
// Also the memory the chart of a year adds (table plus what the plot holds).
// Then, under an X server of its own (Xvfb at 1400x900, started and stopped
// here), what a user feels: the time from a wheel step and from a right-drag
// step to the frame painted, with the series shown after an import of the
// year, against a bare QCustomPlot replot of the same visible points from
// prepared vectors to its frame; and how many replots each input event cost.
#include "ChartEvidence.h"
#include "ChartPlot.h"
#include "ChartSeries.h"
#include "ChartTable.h"
#include "ChartTableBuild.h"
#include "DateTime.h"
#include "LogTable.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStackedWidget>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include <optional>
#include <cstdio>
#include <vector>

using namespace gl;

namespace {
// 365 days of 2,880 readings. 2020 is a leap year, so a series that starts on 1 January ends on 30
// December, the day the callers reach with kStart + 364.
constexpr int kReadings = 1051200;
const double kStart = dt::fromParts(2020, 1, 1);

// Resident memory in MB from the kernel's status file: a line such as "VmRSS: 204800 kB" loses its
// label, is cut at the first space and gives 204800 / 1024 = 200. If the file cannot be opened the
// result is 0, and the growth figures in main then mean nothing.
double rssMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Goes through nanoseconds because elapsed() counts whole milliseconds, too coarse for a replot of
// a few milliseconds.
double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

void fillLog(MemTable &log)
{
    // Looks the fields up by name once, before the loop, so that a million rows are written
    // through plain indexes.
    const auto F = [&](const char *n) { return log.fieldByName(QString::fromLatin1(n)); };
    const int fData = F("Data"), fOra = F("Ora"), fS1 = F("s1"), fS2 = F("s2"), fS3 = F("s3"), fAR = F("assenza_rete"),
              fTS1 = F("TS1"), fTS2 = F("TS2"), fSP = F("setpoint"), fW = F("watt"), fT = F("tensione"),
              fRh = F("rh_A"), fHi = F("high_temp_lim"), fLo = F("low_temp_lim"), fBatt = F("tensione_batt"),
              fDoor = F("door"), fEv = F("eventi_A"), fEm = F("eventi_monitor"), fAddrB = F("address_B"),
              fS1B = F("s1_B"), fS2B = F("s2_B"), fS3B = F("s3_B"), fSPB = F("setpoint_B"), fWB = F("watt_B"),
              fTB = F("tensione_B"), fRhB = F("rh_B"), fHiB = F("high_temp_lim_B"), fLoB = F("low_temp_lim_B"),
              fDoorB = F("door_B"), fEvB = F("eventi_B");
    // Paired with enableControls after the loop; a return added between the two would leave the
    // controls disabled.
    log.disableControls();
    const QString b = QStringLiteral("02");
    for (int i = 0; i < kReadings; ++i) {
        // Worked out from i instead of added up, so rounding does not pile up over the year. Dates
        // count in days: i = 2880 gives 2880 * 30 / 86400 = 1 day after kStart.
        const double t = kStart + i * 30.0 / 86400.0;
        // A sawtooth of 240 readings (two hours) from 0 up to 239 * 0.02 = 4.78. It moves s1 from
        // -20 to -15.22, which stays between the limits -24 and -15 written below.
        const double wave = (i % 240) * 0.02;
        log.append();
        log.setFloat(fData, t);
        log.setInt(fOra, (i / 120) % 24);
        log.setFloat(fS1, -20 + wave);
        log.setFloat(fS2, -25 + wave);
        log.setFloat(fS3, -10 + wave);
        // Set for 40 readings (20 minutes) out of every 20,000 (about seven days), so the ones
        // come in runs and not as single points.
        log.setInt(fAR, (i % 20000) < 40 ? 1 : 0);
        log.setFloat(fTS1, 4 + wave);
        log.setFloat(fTS2, 5 + wave);
        log.setFloat(fSP, -20);
        log.setInt(fW, 300 + i % 50);
        log.setInt(fT, 228 + i % 5);
        log.setInt(fRh, 50 + i % 10);
        log.setFloat(fHi, -15);
        log.setFloat(fLo, -24);
        log.setInt(fBatt, 12000 + i % 900);
        log.setInt(fDoor, (i % 700) < 4 ? 1 : 0);
        log.setInt(fEv, (i % 5000) == 0 ? 8 : 0);
        log.setInt(fEm, (i % 9000) == 0 ? 2 : 0);
        // copyToVectors takes this text as the sign that a reading has compartment B, so with this
        // log its compartment-B columns are read on every row.
        log.setText(fAddrB, b);
        log.setFloat(fS1B, 2 + wave);
        log.setFloat(fS2B, 1 + wave);
        log.setFloat(fS3B, 3 + wave);
        log.setFloat(fSPB, 2);
        log.setInt(fWB, 200 + i % 40);
        log.setInt(fTB, 229);
        log.setInt(fRhB, 60 + i % 8);
        log.setFloat(fHiB, 8);
        log.setFloat(fLoB, 0);
        log.setInt(fDoorB, (i % 900) < 3 ? 1 : 0);
        log.setInt(fEvB, 0);
        log.post();
    }
    log.enableControls();
}

// The baseline of the table build: the same reads and rules, into 29 plain vectors.
double copyToVectors(const MemTable &log, double from, double to, std::vector<std::vector<double>> &out)
{
    // Field name and reading rule: n is a float, i an integer, v an integer divided by 1000, m a
    // mark. The order matters: entry 0 is the date, 16 to 27 belong to compartment B, and main
    // picks its baseline curves by the positions 1, 11 and 12. Moving an entry means changing
    // those numbers too.
    static const char *names[29][2] = {{"Data", "n"},
                                       {"s1", "n"},
                                       {"s2", "n"},
                                       {"s3", "n"},
                                       {"assenza_rete", "i"},
                                       {"TS1", "n"},
                                       {"TS2", "n"},
                                       {"setpoint", "n"},
                                       {"watt", "i"},
                                       {"tensione", "i"},
                                       {"rh_A", "i"},
                                       {"high_temp_lim", "n"},
                                       {"low_temp_lim", "n"},
                                       {"tensione_batt", "v"},
                                       {"door", "m"},
                                       {"eventi_A", "m"},
                                       {"s1_B", "n"},
                                       {"s2_B", "n"},
                                       {"s3_B", "n"},
                                       {"setpoint_B", "n"},
                                       {"watt_B", "i"},
                                       {"tensione_B", "i"},
                                       {"rh_B", "i"},
                                       {"high_temp_lim_B", "n"},
                                       {"low_temp_lim_B", "n"},
                                       {"assenza_rete_B", "i"},
                                       {"door_B", "m"},
                                       {"eventi_B", "m"},
                                       {"eventi_monitor", "m"}};
    int f[29];
    for (int i = 0; i < 29; ++i) f[i] = log.fieldByName(QString::fromLatin1(names[i][0]));
    const int fAddrB = log.fieldByName(u"address_B");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Started after the name lookups, so the baseline is charged for reading and storing the
    // values alone.
    QElapsedTimer t;
    t.start();
    // Empties what the previous run left; without it, the rows of main's three runs would pile up
    // in the same vectors.
    out.assign(29, {});
    const QString b = QStringLiteral("02");
    // The end date is a midnight, so one day is added to take in its readings: with to = kStart +
    // 364 the last one, at about kStart + 364.9997, still lies below kStart + 365.
    const double bound = to + 1.0;
    for (int32_t row : log.order()) {
        const double d = log.floatAt(row, f[0]);
        if (d < from) continue;
        // Stopping here relies on order() giving the rows by ascending date; in another order,
        // rows inside the range could be lost.
        if (d > bound) break;
        const bool hasB = log.textAt(row, fAddrB) == b;
        for (int i = 0; i < 29; ++i) {
            // A reading without compartment B still adds a value to each of its columns, so all 29
            // vectors stay equally long and index k means the same reading in each.
            if (i >= 16 && i <= 27 && !hasB) {
                out[size_t(i)].push_back(nan);
                continue;
            }
            double v;
            switch (names[i][1][0]) {
            case 'n':
                v = log.floatAt(row, f[i]);
                break;
            case 'i':
                v = log.intAt(row, f[i]);
                break;
            case 'v':
                v = log.intAt(row, f[i]) / 1000;
                break;
            default:
                // A mark is 1 or absent, whatever the size of the code: an event value of 8 gives
                // 1.0 and a value of 0 gives NaN.
                v = log.intAt(row, f[i]) >= 1 ? 1.0 : nan;
            }
            out[size_t(i)].push_back(v);
        }
    }
    return msSince(t);
}

// Sorts its own copy, so the caller's measurements keep their order. The list must not be empty.
// With an even count it takes the upper of the two middle values: of 20 steps, the 11th smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each run uses the immediate refresh, which repaints the widget before replot() returns, so the
// time covers drawing and painting and nothing is left waiting in the event loop for the next run.
double timeReplot(QCustomPlot &p, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        p.replot(QCustomPlot::rpImmediateRefresh);
        ms.push_back(msSince(t));
    }
    return median(ms);
}
} // namespace

// A plot that notes when its last frame was painted.
class TimedPlot : public QCustomPlot {
public:
    // Painted frames and replots are counted apart because they need not match: a replot draws
    // into the plot's buffers, and a paint event then puts those on the widget.
    int paints = 0;
    int replots = 0;
    std::vector<double> replotMs;
    QElapsedTimer replotTimer;
    TimedPlot()
    {
        // The two signals enclose one replot, so replotMs gets one entry per replot without the
        // wait for the paint event.
        connect(this, &QCustomPlot::beforeReplot, this, [this] { replotTimer.start(); });
        connect(this, &QCustomPlot::afterReplot, this, [this] {
            ++replots;
            replotMs.push_back(msSince(replotTimer));
        });
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QCustomPlot::paintEvent(e);
        // Counted after the base class has painted, so a higher count tells untilPainted that the
        // frame is done.
        ++paints;
    }
};

// Runs the event loop until `p` has painted a frame after `paintsBefore` and
// nothing is left queued; the time since `t` in ms.
double untilPainted(TimedPlot &p, int paintsBefore, const QElapsedTimer &t)
{
    // Limits the wait to ten seconds. If no frame comes, the function still returns, with a time
    // of about 10,000 ms instead of a real measurement.
    QElapsedTimer guard;
    guard.start();
    while (p.paints == paintsBefore && guard.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Read before the remaining events are handled, so that clearing the queue for the next step
    // is not charged to this one.
    const double ms = msSince(t);
    QApplication::processEvents();
    return ms;
}

// One input step: the time to the frame in ms for our plot and for the bare one at the same
// ranges, and the replots our plot made for it.
struct Step {
    double ours, base;
    int replots;
};

// The interactive measurement, run under the benchmark's own X server.
int interactive(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QSize size(1400, 900);
    auto log = devicelog::makeLogTable();
    fillLog(*log);
    const double from = kStart, to = kStart + 364;
    auto chart = chart::makeChartTable();
    chart::buildChartTable(*log, *chart, from, to);

    // Both plots in one window at the screen's size, one shown at a time.
    QStackedWidget window;
    window.resize(size);
    // Created with new because the stacked widget takes ownership of its pages and deletes them.
    // The ChartPlot is declared after the window and so is destroyed before the plot it points to.
    auto *plotPtr = new TimedPlot;
    auto *basePtr = new TimedPlot;
    window.addWidget(plotPtr);
    window.addWidget(basePtr);
    TimedPlot &plot = *plotPtr, &base = *basePtr;
    chart::ChartPlot cp(&plot, chart.get());
    cp.setTitleLines(chart::chartTitleLines(QStringLiteral("GL-900"), from, to));
    cp.setBuilt(true);
    cp.reload();
    // After an import: the start series and the compartment-B selection.
    for (int s : {13, 16, 19, 20}) cp.setActive(s, true);
    // Asks the chart which series are on, so the series active from the start are included without
    // being named here.
    std::vector<int> shown;
    for (int i = 0; i < chart::kSeriesCount; ++i)
        if (cp.isActive(i)) shown.push_back(i);

    // The same visible points as prepared vectors in a bare plot.
    for (int s : shown) {
        QCPGraph *g = base.addGraph();
        const QCPGraph *ours = cp.graph(s);
        QVector<double> keys, values;
        keys.reserve(ours->dataCount());
        values.reserve(ours->dataCount());
        for (auto it = ours->data()->constBegin(); it != ours->data()->constEnd(); ++it) {
            keys.append(it->key);
            values.append(it->value);
        }
        // The last argument says the keys are already sorted, which holds because they were read
        // in the order of a container that QCustomPlot keeps sorted by key.
        g->setData(keys, values, true);
        // Pen and line style are taken over because they change the cost of drawing; with the
        // defaults, the ratio would compare different work.
        g->setPen(ours->pen());
        g->setLineStyle(ours->lineStyle());
    }
    base.setAntialiasedElements(QCP::aeAll);
    // Moves the axis rect down to row 1. Without the new row, cell (0, 0) would be occupied and
    // the title could not be placed there.
    base.plotLayout()->insertRow(0);
    base.plotLayout()->addElement(
        0, 0, new QCPTextElement(basePtr, cp.titleText(), QFont(base.font().family(), 11, QFont::Bold)));
    base.legend->setVisible(true);

    window.move(0, 0);
    window.show();
    // Events are handled before and after the pause, so that the window is mapped and its first
    // frames are painted before anything is timed.
    QApplication::processEvents();
    QThread::msleep(300);
    QApplication::processEvents();

    // Taken once the window is shown and laid out, because the wheel and drag positions below are
    // computed from this rectangle.
    const QRect area = plot.axisRect()->rect();
    // Run after oursStep, whose new ranges it copies. The page has to be switched first, since a
    // hidden widget gets no paint events and untilPainted would wait out its limit. The paints
    // caused by the switch are handled before the count is taken, so they do not pass for the
    // measured frame.
    const auto baseStep = [&] {
        // The bare plot shows what ours shows after the step, then replots to a frame.
        window.setCurrentWidget(basePtr);
        QApplication::processEvents();
        base.xAxis->setRange(plot.xAxis->range());
        base.yAxis->setRange(plot.yAxis->range());
        const int before = base.paints;
        QElapsedTimer t;
        t.start();
        base.replot();
        const double ms = untilPainted(base, before, t);
        // Brings our plot back and lets it paint now, so that the next oursStep starts with a
        // visible widget and an empty queue.
        window.setCurrentWidget(plotPtr);
        QApplication::processEvents();
        return ms;
    };
    // Posts one event to our plot and times it to the painted frame. The event must come from new,
    // because postEvent takes ownership and deletes it after delivery. Returns the time and the
    // number of replots the event caused.
    const auto oursStep = [&](QEvent *e) {
        const int before = plot.paints, replotsBefore = plot.replots;
        QElapsedTimer t;
        t.start();
        QApplication::postEvent(&plot, e);
        // Stays at -1 in the printed line if no replot starts during the step.
        double startMs = -1;
        auto c = QObject::connect(&plot, &QCustomPlot::beforeReplot, [&] { startMs = msSince(t); });
        const double ms = untilPainted(plot, before, t);
        // Necessary because the lambda refers to startMs and t, locals of this call; a replot
        // after the return would otherwise write to variables that are gone.
        QObject::disconnect(c);
        if (qEnvironmentVariableIsSet("GL_BENCH_STEPS"))
            std::printf("step: replot starts %.1f ms, replot %.1f ms, frame %.1f ms\n", startMs, plot.replotMs.back(),
                        ms);
        return std::pair<double, int>{ms, plot.replots - replotsBefore};
    };

    std::vector<Step> wheel, drag;
    window.setCurrentWidget(plotPtr);
    QApplication::processEvents();
    // Wheel: in ten notches about two places, then out again.
    for (int i = 0; i < 20; ++i) {
        // Even steps point at 70 % of the width and odd ones at 30 %, so the visible range shifts
        // as well as changing size.
        const QPointF at(area.left() + area.width() * (i % 2 ? 0.3 : 0.7), area.center().y());
        // 120 is one notch in Qt's wheel units; the sign turns after ten notches, so the second
        // half undoes the first.
        const int delta = i < 10 ? 120 : -120;
        auto [ms, replots] = oursStep(new QWheelEvent(at, plot.mapToGlobal(at), QPoint(), QPoint(0, delta),
                                                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
        // baseStep runs after oursStep has returned, so the bare plot is given the ranges this
        // very notch produced.
        wheel.push_back({ms, baseStep(), replots});
    }
    // Right-drag over a zoomed year (about two months in view).
    for (int i = 0; i < 8; ++i)
        oursStep(new QWheelEvent(QPointF(area.center()), plot.mapToGlobal(QPointF(area.center())), QPoint(),
                                 QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
    QPointF at(area.center());
    QApplication::postEvent(&plot, new QMouseEvent(QEvent::MouseButtonPress, at, plot.mapToGlobal(at), Qt::RightButton,
                                                   Qt::RightButton, Qt::NoModifier));
    // The press is delivered before the first timed move, so the work it causes is not counted as
    // part of a drag step.
    QApplication::processEvents();
    for (int i = 0; i < 20; ++i) {
        // Ten steps of 40 pixels to the left, 400 in all, then ten back to the centre.
        at += QPointF(i < 10 ? -40 : 40, 0);
        // A move names no button of its own; the held right button is passed in the buttons state,
        // which is what marks it as a drag.
        auto [ms, replots] = oursStep(new QMouseEvent(QEvent::MouseMove, at, plot.mapToGlobal(at), Qt::NoButton,
                                                      Qt::RightButton, Qt::NoModifier));
        drag.push_back({ms, baseStep(), replots});
    }
    QApplication::postEvent(&plot, new QMouseEvent(QEvent::MouseButtonRelease, at, plot.mapToGlobal(at),
                                                   Qt::RightButton, Qt::NoButton, Qt::NoModifier));
    QApplication::processEvents();
    // Five wheel notches queued at once: still one replot.
    const int replotsBefore = plot.replots, paintsBefore = plot.paints;
    // All five are posted before any event is handled, so they wait in the queue together.
    for (int i = 0; i < 5; ++i)
        QApplication::postEvent(&plot, new QWheelEvent(QPointF(area.center()), plot.mapToGlobal(QPointF(area.center())),
                                                       QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                                       Qt::NoScrollPhase, false));
    QElapsedTimer t;
    t.start();
    // The time is not used. The call is there to run the loop up to the frame and clear the queue,
    // so that later replots also count in burst.
    untilPainted(plot, paintsBefore, t);
    const int burst = plot.replots - replotsBefore;

    // Takes the ratio step by step and then its median, because the cost changes with the visible
    // range. Ours 12, 20, 90 against 10, 25, 60 gives the ratios 1.2, 0.8, 1.5 and so 1.2, while
    // the two medians, 20 and 25, would give 0.8.
    const auto report = [](const char *what, const std::vector<Step> &steps) {
        std::vector<double> ours, base, ratio;
        int most = 0;
        for (const Step &s : steps) {
            ours.push_back(s.ours);
            base.push_back(s.base);
            ratio.push_back(s.ours / s.base);
            most = std::max(most, s.replots);
        }
        std::printf("%s step to frame: %.1f ms median, bare replot to frame %.1f ms median, ratio %.2f (median of "
                    "%zu steps); at most %d replot(s) per event\n",
                    what, median(ours), median(base), median(ratio), steps.size(), most);
        return median(ratio);
    };
    const double rw = report("wheel", wheel), rd = report("right-drag", drag);
    std::printf("five wheel notches queued at once: %d replot(s)\n", burst);
    std::printf("replot alone (drawing into the buffers): ours %.1f ms median, bare %.1f ms median\n",
                median(plot.replotMs), median(base.replotMs));
    // runInteractive reads this line back in the parent process by its opening words and by the
    // position of the numbers between spaces, so both places must change together.
    std::printf("interactive ratios: wheel %.2f drag %.2f\n", rw, rd);
    return 0;
}

// Starts Xvfb on a free display, runs the interactive part in a child
// process on it, stops the server; the two ratios, or nothing when no X
// server could be started.
std::optional<std::pair<double, double>> runInteractive(const char *self)
{
    // A display counts as free when its socket file is absent; the search goes upwards from 90 and
    // ends at 200.
    int display = 90;
    while (display < 200 && QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))) ++display;
    const QString name = QStringLiteral(":%1").arg(display);
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {name, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1400x900x24"),
                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(5000)) {
        std::printf("interactive: Xvfb could not be started\n");
        return std::nullopt;
    }
    // A started process is not yet a listening server, so this waits for its socket, at most 100 *
    // 50 ms = 5 seconds.
    for (int i = 0; i < 100 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); ++i)
        QThread::msleep(50);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), name);
    // Overrides the inherited value: main has set this variable to "offscreen" in its own
    // environment unless the user had chosen a platform.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    // The child's errors go straight to the terminal, while its standard output is kept here to be
    // searched for the ratios.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromLocal8Bit(self), {QStringLiteral("--interactive")});
    child.waitForFinished(600000);
    const QByteArray out = child.readAllStandardOutput();
    xvfb.terminate();
    if (!xvfb.waitForFinished(5000)) xvfb.kill();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith("interactive ratios: wheel ")) {
            // Split at spaces, "interactive ratios: wheel 1.20 drag 1.10" has the two numbers at
            // positions 3 and 5.
            const QList<QByteArray> f = line.split(' ');
            return std::pair<double, double>{f.value(3).toDouble(), f.value(5).toDouble()};
        }
    // Also reached when the server ran but the child printed no line with the ratios.
    return std::nullopt;
}

int main(int argc, char **argv)
{
    // Decided before the platform is set and a QApplication is made, since the child creates its
    // own in interactive().
    if (argc > 1 && qstrcmp(argv[1], "--interactive") == 0) return interactive(argc, argv);

    // Keeps a platform the user has chosen. It must be set before the QApplication is constructed,
    // which reads it.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QSize size(1000, 600);
    const double day = 2880; // readings a day

    auto log = devicelog::makeLogTable();
    fillLog(*log);
    const double from = kStart, to = kStart + 364;
    std::printf("readings: %d\n", log->recordCount());
    if (qEnvironmentVariableIsSet("GL_BENCH_BUILD_ONLY")) { // for profiling the copy alone
        auto c = chart::makeChartTable();
        for (int i = 0; i < 8; ++i) chart::buildChartTable(*log, *c, from, to);
        return 0;
    }

    // Baseline of the table.
    std::vector<std::vector<double>> vectors;
    // Larger than any real time, so the first run replaces it. The best of three is kept here and
    // for our build, so best is compared with best.
    double baseCopy = 1e300;
    for (int run = 0; run < 3; ++run) baseCopy = std::min(baseCopy, copyToVectors(*log, from, to, vectors));
    const size_t rows = vectors[0].size();

    // Baseline plot: the three start series from prepared vectors, with the
    // same title lines and legend as ours (plain numeric tick labels).
    QCustomPlot base;
    base.resize(size);
    base.show();
    {
        QVector<double> keys(static_cast<qsizetype>(rows));
        for (size_t i = 0; i < rows; ++i) keys[qsizetype(i)] = double(i);
        for (int col : {1, 11, 12}) { // S1, high_temp_lim, low_temp_lim
            QCPGraph *g = base.addGraph();
            g->setData(keys, QVector<double>(vectors[size_t(col)].begin(), vectors[size_t(col)].end()), true);
        }
        base.setAntialiasedElements(QCP::aeAll);
        base.plotLayout()->insertRow(0);
        base.plotLayout()->addElement(0, 0,
                                      new QCPTextElement(&base, QStringLiteral("GL-900\n01/01/2020 - 30/12/2020"),
                                                         QFont(base.font().family(), 11, QFont::Bold)));
        base.legend->setVisible(true);
        base.rescaleAxes();
    }
    // Frees 29 columns of 1,051,200 doubles, about 233 MB, before rss0 is read, so that they are
    // not part of the level from which the chart's growth is counted.
    vectors.clear();
    vectors.shrink_to_fit();

    // Ours.
    auto chart = chart::makeChartTable();
    QCustomPlot plot;
    plot.resize(size);
    plot.show();
    chart::ChartPlot cp(&plot, chart.get());
    cp.setTitleLines(chart::chartTitleLines(QStringLiteral("GL-900"), from, to));
    const double rss0 = rssMB();

    std::vector<double> builds;
    double reloadMs = 0, firstReplot = 0;
    // Repeats build, reload and replot on the same table and plot. The fastest build is reported,
    // but for the reload and the first replot the figures of the last round.
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        chart::buildChartTable(*log, *chart, from, to);
        builds.push_back(msSince(t));
        t.restart();
        cp.reload();
        reloadMs = msSince(t);
        t.restart();
        plot.replot(QCustomPlot::rpImmediateRefresh);
        firstReplot = msSince(t);
    }
    const double build = *std::min_element(builds.begin(), builds.end());
    QElapsedTimer te;
    te.start();
    const chart::ChartEvidence evidenceOfYear = chart::chartEvidence(*log, *chart, from, to);
    const double evidenceMs = msSince(te);
    const double rssStart = rssMB();

    QElapsedTimer t;
    t.start();
    base.replot(QCustomPlot::rpImmediateRefresh);
    const double baseFirst = msSince(t);
    const double fullOurs = timeReplot(plot, 9), fullBase = timeReplot(base, 9);

    const double mid = double(rows) / 2;
    // The axis counts rows, not dates: with 1,051,200 rows this shows 525,600 to 528,480, one day
    // of readings in the middle of the year.
    plot.xAxis->setRange(mid, mid + day);
    base.xAxis->setRange(mid, mid + day);
    const double zoomOurs = timeReplot(plot, 31), zoomBase = timeReplot(base, 31);
    cp.unzoom();

    // Every series on: the largest the chart of a year gets.
    t.restart();
    for (int i = 0; i < chart::kSeriesCount; ++i) cp.setActive(i, true);
    const double allOn = msSince(t);
    const double fullAll = timeReplot(plot, 3);
    const double rssAll = rssMB();
    if (qEnvironmentVariableIsSet("GL_BENCH_PER_SERIES")) {
        // Hides all series and then shows them one at a time. This leaves them hidden, so it has
        // to come after the full replot and the memory have been measured.
        for (int i = 0; i < chart::kSeriesCount; ++i) cp.graph(i)->setVisible(false);
        for (int i = 0; i < chart::kSeriesCount; ++i) {
            cp.graph(i)->setVisible(true);
            std::printf("series %d alone: %.1f ms (%d points)\n", i, timeReplot(plot, 3), cp.loadedPoints(i));
            cp.graph(i)->setVisible(false);
        }
    }

    std::printf("chart rows: %d (baseline %zu)\n", chart->recordCount(), rows);
    std::printf("table build: %.1f ms, baseline copy into vectors %.1f ms, ratio %.2f (target <= 2)\n", build, baseCopy,
                build / baseCopy);
    std::printf("reload of the 3 active series: %.1f ms; first replot %.1f ms (baseline first %.1f ms)\n", reloadMs,
                firstReplot, baseFirst);
    std::printf("limit shading and gap bands from the evidence of the range: %.1f ms (%zu gaps)\n", evidenceMs,
                evidenceOfYear.gaps.size());
    std::printf("\"Creo Grafico\" whole range + first replot: %.1f ms\n", build + evidenceMs + reloadMs + firstReplot);
    std::printf("full replot: %.1f ms, baseline %.1f ms, ratio %.2f (target <= 1.2)\n", fullOurs, fullBase,
                fullOurs / fullBase);
    std::printf(
        "one-day replot: %.2f ms, baseline %.2f ms, ratio %.2f (target <= 1.2); full/zoomed %.1fx (target >= 10)\n",
        zoomOurs, zoomBase, zoomOurs / zoomBase, fullOurs / zoomOurs);
    std::printf("switching on all 27 series: %.1f ms, full replot with 27: %.1f ms\n", allOn, fullAll);
    std::printf("memory: table %.0f MB (storage); process growth %.0f MB with the 3 start series, %.0f MB with all 27 "
                "(target <= 600)\n",
                double(chart->storageBytes()) / 1048576.0, rssStart - rss0, rssAll - rss0);
    // Puts the figures so far on the screen before the interactive part, which may wait up to ten
    // minutes for the child.
    std::fflush(stdout);

    const auto ratios = runInteractive(argv[0]);
    if (!ratios) {
        std::printf("chart-interactive: not measured (no X server)\n");
        return 1;
    }
    std::printf("offscreen: full replot ratio %.2f, one-day replot ratio %.2f\n", fullOurs / fullBase,
                zoomOurs / zoomBase);
    std::printf("chart-interactive: wheel %.2f, drag %.2f (target 1.5)\n", ratios->first, ratios->second);
    return 0;
}
