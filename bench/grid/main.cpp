// The readings grid over a year of readings (1,051,200, one every 30 s)
// against the same grid over 100 readings, measured in the same run: the time
// from the last resume of the table's view updates to the first painted
// screen, a jump to the last row, and a repaint after a scroll. A grid's cost
// must not grow with its table. Then sorting one column against a plain
// std::stable_sort of that column's row numbers, and a filter against a
// plain loop.
#include "ColumnProfiles.h"
#include "DateTime.h"
#include "GridModel.h"
#include "GridView.h"
#include "LogTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace gl;
using namespace gl::views;

namespace {

constexpr int kYear = 1051200;
constexpr int kSmall = 100;
constexpr int kRepeats = 11;

// Tells when the viewport has been painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

struct Grid {
    std::unique_ptr<MemTable> log = devicelog::makeLogTable();
    std::unique_ptr<GridModel> model;
    std::unique_ptr<GridView> view;
    PaintWatch watch;

    explicit Grid(int rows)
    {
        model =
            std::make_unique<GridModel>(log.get(), QStringLiteral("gridDatiDBTableView1"), readingsViewColumns(*log));
        applyUserProfile(*model);
        view = std::make_unique<GridView>();
        view->setGridModel(model.get());
        view->resize(1150, 480);
        view->show();
        view->viewport()->installEventFilter(&watch);
        QApplication::processEvents();
        fill(rows);
    }

    void fill(int rows)
    {
        MemTable &t = *log;
        const int id = t.fieldByName(u"id"), data = t.fieldByName(u"Data"), ora = t.fieldByName(u"Ora"),
                  minuto = t.fieldByName(u"Minuto"), s1 = t.fieldByName(u"s1"), sp = t.fieldByName(u"setpoint"),
                  door = t.fieldByName(u"door"), ev = t.fieldByName(u"eventi_A"),
                  mon = t.fieldByName(u"eventi_monitor"), rete = t.fieldByName(u"assenza_rete"),
                  ts1 = t.fieldByName(u"TS1"), ts2 = t.fieldByName(u"TS2"), pc = t.fieldByName(u"prod_code");
        const double start = dt::fromParts(2024, 1, 1);
        uint32_t seed = 12345;
        t.disableControls();
        t.reserve(rows);
        for (int i = 0; i < rows; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double when = start + i * 30.0 / 86400.0;
            t.append();
            t.setInt(id, i + 1);
            t.setFloat(data, when);
            t.setInt(ora, (i / 120) % 24);
            t.setInt(minuto, (i / 2) % 60);
            t.setFloat(s1, -22.0 + double(seed % 800) / 100.0);
            t.setFloat(sp, -18.0);
            t.setInt(door, seed % 97 == 0 ? 1 : 0);
            t.setInt(ev, seed % 1013 == 0 ? 4 : 0);
            t.setInt(mon, 0);
            t.setInt(rete, 0);
            t.setFloat(ts1, -19.5 + double(seed % 300) / 100.0);
            t.setFloat(ts2, -19.0);
            t.setText(pc, QStringLiteral("GL-2000-A"));
            t.post();
        }
        t.first();
        // The caller resumes.
    }

    // Runs `step` and waits for the viewport's next paint; milliseconds.
    double untilPainted(const std::function<void()> &step)
    {
        watch.painted = false;
        QElapsedTimer t;
        t.start();
        step();
        while (!watch.painted && t.elapsed() < 20000) QApplication::processEvents();
        return double(t.nsecsElapsed()) / 1e6;
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Samples {
    std::vector<double> resume, jump, scroll, sort, baseline, filter, filterBaseline;
};

// One round of every measurement on one grid.
void measureOnce(Grid &g, int round, Samples &out)
{
    MemTable &t = *g.log;
    QScrollBar *sb = g.view->verticalScrollBar();
    const int s1col = g.model->columnByField(u"s1");
    const int s1 = t.fieldByName(u"s1");
    // The first resume follows the fill; later ones suspend and resume again.
    if (round > 0) t.disableControls();
    out.resume.push_back(g.untilPainted([&] { t.enableControls(); }));
    t.first();
    QApplication::processEvents();
    out.jump.push_back(g.untilPainted([&] { t.last(); }));
    out.scroll.push_back(g.untilPainted([&] { sb->setValue(sb->value() - sb->pageStep()); }));

    QElapsedTimer timer;
    timer.start();
    g.model->setSort(s1col, SortOrder::Ascending);
    out.sort.push_back(double(timer.nsecsElapsed()) / 1e6);
    g.model->setSort(s1col, SortOrder::None);
    QApplication::processEvents();

    // Baseline: the column's values in a plain vector, its row numbers stably sorted on them.
    std::vector<double> values(size_t(t.recordCount()));
    for (int row = 0; row < t.recordCount(); ++row) values[size_t(row)] = t.floatAt(row, s1);
    std::vector<int32_t> rows = t.order();
    timer.restart();
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int32_t a, int32_t b) { return values[size_t(a)] < values[size_t(b)]; });
    out.baseline.push_back(double(timer.nsecsElapsed()) / 1e6);

    // A filter "door = 1" against keeping the matching rows of a plain vector.
    const int doorCol = g.model->columnByField(u"door");
    const int door = t.fieldByName(u"door");
    const ColumnFilter flt = equalsFilter(t, door, QStringLiteral("1"));
    timer.restart();
    g.model->setFilter(doorCol, flt);
    out.filter.push_back(double(timer.nsecsElapsed()) / 1e6);
    g.model->clearFilters();
    QApplication::processEvents();
    std::vector<int32_t> doors(size_t(t.recordCount()));
    for (int row = 0; row < t.recordCount(); ++row) doors[size_t(row)] = t.intAt(row, door);
    std::vector<int32_t> kept;
    timer.restart();
    for (int32_t row : t.order())
        if (doors[size_t(row)] == 1) kept.push_back(row);
    out.filterBaseline.push_back(double(timer.nsecsElapsed()) / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    {
        Grid warmUp(kSmall); // fonts, style and caches: first use is not what a grid costs
        Samples ignored;
        measureOnce(warmUp, 0, ignored);
    }
    Grid small(kSmall), year(kYear);
    // Rounds alternate between the two grids, so a busy moment of the machine
    // falls on both alike.
    Samples ss, sy;
    for (int r = 0; r < kRepeats; ++r) {
        measureOnce(small, r, ss);
        measureOnce(year, r, sy);
    }
    struct Figures {
        double resume, jump, scroll, sort, baseline, filter, filterBaseline;
    };
    const auto figures = [](const Samples &s) {
        return Figures{median(s.resume),   median(s.jump),   median(s.scroll),        median(s.sort),
                       median(s.baseline), median(s.filter), median(s.filterBaseline)};
    };
    const Figures fs = figures(ss), fy = figures(sy);

    std::printf("readings grid, median of %d, ms      %9s %12s %7s  (target)\n", kRepeats, "100", "1,051,200", "ratio");
    const auto line = [](const char *what, double a, double b, const char *target) {
        std::printf("  %-34s %9.3f %12.3f %6.2fx  (%s)\n", what, a, b, b / a, target);
    };
    line("last resume to first paint", fs.resume, fy.resume, "<= 2x");
    line("jump to the last row", fs.jump, fy.jump, "<= 2x");
    line("repaint after a scroll", fs.scroll, fy.scroll, "<= 2x");
    std::printf("sorting s1 over 1,051,200 readings: %.1f ms; std::stable_sort of its row numbers: %.1f ms; "
                "ratio %.2fx (target <= 3x)\n",
                fy.sort, fy.baseline, fy.sort / fy.baseline);
    std::printf("filter door = 1 over 1,051,200 readings: %.1f ms; a plain loop over the column's values: %.1f ms; "
                "ratio %.2fx\n",
                fy.filter, fy.filterBaseline, fy.filter / fy.filterBaseline);
    std::printf("(100 readings: sort %.3f ms, baseline %.3f ms)\n", fs.sort, fs.baseline);
    // The worst of the three waits a user feels, then the sort.
    const double worst = std::max({fy.resume / fs.resume, fy.jump / fs.jump, fy.scroll / fs.scroll});
    std::printf("grid: ratio %.2f (target 2), sort %.2f (target 3)\n", worst, fy.sort / fy.baseline);
    return 0;
}
