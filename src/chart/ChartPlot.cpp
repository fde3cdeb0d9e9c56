#include "ChartPlot.h"

#include "ChartBands.h"
#include "ChartExport.h"
#include "ChartRange.h"
#include "ChartReadout.h"
#include "Errors.h"
#include "ExcursionLayer.h"
#include "GapLayer.h"
#include "LaneGraph.h"
#include "ReplacingFile.h"
#include "RowDateTicker.h"

#include <qcustomplot.h>

#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <limits>

namespace gl::chart {

namespace {
// Takes 0xRRGGBB: 0xFF8000 gives 255, 128, 0.
QColor rgb(uint32_t c) { return QColor(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF); }

QCPScatterStyle markerStyle(const SeriesDef &s, const QColor &colour)
{
    const auto shape = s.marker == Marker::Diamond ? QCPScatterStyle::ssDiamond : QCPScatterStyle::ssSquare;
    const QColor fill = s.fixedFill ? rgb(s.markerFill) : colour;
    return QCPScatterStyle(shape, QPen(colour, 1.0), QBrush(fill), 7);
}

// These texts are Italian source strings; they go through tr() where they are shown, except for
// the gap prefix set in the constructor, which retranslate() replaces.
const QString kNoReadings = QStringLiteral("nessuna lettura nell'intervallo");
const QString kNoData = QStringLiteral("nessun dato");
const QString kDegrees = QStringLiteral("Temperatura (\u00B0C)");
constexpr int kLaneHeight = 16; // pixels per state lane
} // namespace

ChartPlot::ChartPlot(QCustomPlot *plot, const MemTable *table) : QObject(plot), plot_(plot), table_(table)
{
    plot_->setBackground(Qt::white);
    plot_->setAntialiasedElements(QCP::aeAll);
    plot_->setNotAntialiasedElements(QCP::aeNone);
    // Without tracking, move events come just while a button is held, and the read-out could not
    // follow the pointer.
    plot_->setMouseTracking(true);
    plot_->installEventFilter(this);

    // Title lines above the plot.
    title_ = new QCPTextElement(plot_, QString(), QFont(plot_->font().family(), 11, QFont::Bold));
    // The new row pushes the main axis rect down to row 1. The legend therefore goes to cell (1,
    // 1) and the lanes to row 2.
    plot_->plotLayout()->insertRow(0);
    plot_->plotLayout()->addElement(0, 0, title_);

    QCPAxisRect *main = plot_->axisRect();
    QCPAxis *x = plot_->xAxis;
    // The field index is looked up once, so the table must have its columns before the plot is
    // made and keep their order. Both horizontal axes share this ticker.
    QSharedPointer<QCPAxisTicker> ticker(new RowDateTicker(table_, table_->fieldByName(u"Data")));
    ticker->setTickCount(6);
    x->setTicker(ticker);
    x->setRange(0, 1);
    plot_->yAxis->setRange(0, 1);
    plot_->yAxis2->setRange(0, 1);
    plot_->yAxis2->setTickLabels(true);

    // The state lane below the plot, on the same reading axis; shown while a
    // state series is.
    lanes_ = new QCPAxisRect(plot_, false);
    lanes_->addAxes(QCPAxis::atBottom | QCPAxis::atLeft);
    QCPAxis *laneX = lanes_->axis(QCPAxis::atBottom), *laneY = lanes_->axis(QCPAxis::atLeft);
    laneX->setTicker(ticker);
    laneX->setRange(x->range());
    laneY->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTickerText));
    // Reversed, so that lane 0 is at the top.
    laneY->setRangeReversed(true);
    laneY->setTickLength(0, 0);
    laneY->setSubTicks(false);
    laneY->grid()->setVisible(false);
    // The group gives both rects the same left and right margins. A row then has the same
    // horizontal pixel in the plot and in the lanes, which rowAtPixel() depends on when the
    // pointer is over a lane.
    margins_ = new QCPMarginGroup(plot_);
    main->setMarginGroup(QCP::msLeft | QCP::msRight, margins_);
    lanes_->setMarginGroup(QCP::msLeft | QCP::msRight, margins_);
    lanes_->setVisible(false);
    // One way: the main axis leads and the lane axis copies it, so code that zooms or scrolls sets
    // plot_->xAxis alone.
    connect(x, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), laneX,
            [laneX](const QCPRange &r) { laneX->setRange(r); });

    // The legend beside the plot, never over the readings.
    main->insetLayout()->take(plot_->legend);
    legendCell_ = new QCPLayoutGrid;
    plot_->plotLayout()->addElement(1, 1, legendCell_);
    legendCell_->addElement(0, 0, plot_->legend);
    // The empty element takes the height left over, which keeps the legend at the top of its cell.
    legendCell_->addElement(1, 0, new QCPLayoutElement(plot_));
    legendCell_->setRowStretchFactor(0, 0.001);
    legendCell_->setMargins(QMargins(0, 6, 6, 0));
    plot_->plotLayout()->setColumnStretchFactor(1, 0.001);

    // Layers: gap bands under the series; read-out, cross-hair and mark on a
    // buffer of their own, so moving the pointer redraws only them.
    plot_->addLayer(QStringLiteral("gaps"), plot_->layer(QStringLiteral("grid")), QCustomPlot::limAbove);
    overlay_ = plot_->layer(QStringLiteral("overlay"));
    overlay_->setMode(QCPLayer::lmBuffered);
    excursions_ = new ExcursionLayer(main);
    excursions_->setLayer(QStringLiteral("gaps"));
    gaps_ = new GapLayer(main);
    gaps_->setLayer(QStringLiteral("gaps"));
    gaps_->setPrefix(kNoData);

    const auto &defs = chartSeries();
    // The vectors filled here run parallel and are indexed by series number, so each pass appends
    // one entry to each of them.
    for (int i = 0; i < kSeriesCount; ++i) {
        const SeriesDef &s = defs[size_t(i)];
        const SeriesRole role = seriesRole(i);
        // A graph registers itself with the plot of its axes.
        QCPGraph *g = role == SeriesRole::State   ? new LaneGraph(laneX, laneY)
                      : role == SeriesRole::Other ? new QCPGraph(x, plot_->yAxis2)
                                                  : new QCPGraph(x, plot_->yAxis);
        const QColor colour = rgb(seriesColour(i));
        g->setObjectName(QLatin1String(s.component));
        g->setAntialiased(true);
        g->setAntialiasedScatters(true);
        g->setAdaptiveSampling(true);
        g->setSelectable(QCP::stNone); // no series selection: a click picks a reading, and costs no hit test
        g->setPen(QPen(colour, 1.0));
        if (s.kind == SeriesKind::Line) {
            // A limit holds from its reading until the next one, so it is drawn as a step instead
            // of a slope between two values.
            g->setLineStyle(role == SeriesRole::Limit ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
            if (role == SeriesRole::Limit) g->setPen(QPen(colour, 1.0, Qt::DashLine));
        } else {
            g->setLineStyle(QCPGraph::lsNone);
            g->setScatterStyle(markerStyle(s, colour)); // the legend's icon; the lane draws bands
        }
        g->setVisible(s.activeAtStart);
        graphs_.push_back(g);
        // The graphs are still empty but not marked stale, so setActive() would not load them yet:
        // the first points come from reload().
        stale_.push_back(false);
        valueRanges_.emplace_back();
        hasValues_.push_back(false);
        valueIndex_.emplace_back();
        titles_ << QString::fromLatin1(s.title);
        // legendText() may read titles_, so the title has to be appended first.
        g->setName(legendText(i));
    }
    plot_->legend->setVisible(true);

    crosshair_ = new QCPItemStraightLine(plot_);
    mark_ = new QCPItemStraightLine(plot_);
    readout_ = new QCPItemText(plot_);
    message_ = new QCPItemText(plot_);
    for (QCPAbstractItem *item : std::initializer_list<QCPAbstractItem *>{crosshair_, mark_, readout_, message_}) {
        item->setLayer(overlay_);
        item->setClipAxisRect(main);
        item->setVisible(false);
    }
    crosshair_->setPen(QPen(QColor(90, 90, 90), 1.0));
    mark_->setPen(QPen(QColor(230, 120, 0), 2.0, Qt::DashLine));
    for (QCPItemStraightLine *line : {crosshair_, mark_}) {
        // A straight line item runs on without end through its two points, so equal x and
        // different y make it vertical over the full height, whatever the value axis shows.
        line->point1->setCoords(0, 0);
        line->point2->setCoords(0, 1);
    }
    // In pixels, because showReadoutAt() places the box by the pointer and the size of its text.
    readout_->position->setType(QCPItemPosition::ptAbsolute);
    readout_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    readout_->setTextAlignment(Qt::AlignLeft);
    readout_->setPadding(QMargins(5, 3, 5, 3));
    readout_->setBrush(QColor(255, 255, 250, 235));
    readout_->setPen(QPen(QColor(120, 120, 120)));
    // The box may be larger than the plot area or belong to a pointer over the lanes, so it is not
    // cut at the axis rect.
    readout_->setClipToAxisRect(false);
    message_->position->setType(QCPItemPosition::ptAxisRectRatio);
    message_->position->setAxisRect(main);
    message_->position->setCoords(0.5, 0.5);
    message_->setFont(QFont(plot_->font().family(), 12));
    message_->setColor(QColor(90, 90, 90));
    message_->setLayer(QStringLiteral("main")); // part of the picture, also in the saved image

    // These walk all series, so they have to come after the loop that fills graphs_ and titles_.
    updateAxes();
    updateLanes();
    updateLegend();
    updateExcursions();

    // Zoom: a rubber band over the plot zooms both axes; the wheel (see
    // eventFilter) the reading axis, whose value axes then follow the series in view.
    plot_->setSelectionRectMode(QCP::srmCustom);
    connect(plot_->selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect &r, QMouseEvent *) { zoomToRect(r); });
    // beforeReplot comes ahead of the drawing, so a range fitted here already counts for the same
    // replot.
    connect(plot_, &QCustomPlot::beforeReplot, this, [this] {
        if (fitQueued_) fitValueAxis();
    });
    connect(plot_, &QCustomPlot::mousePress, this, &ChartPlot::mousePress);
    connect(plot_, &QCustomPlot::mouseMove, this, &ChartPlot::mouseMove);
    connect(plot_, &QCustomPlot::mouseRelease, this, &ChartPlot::mouseRelease);
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, &ChartPlot::mouseDoubleClick);
}

namespace {

// The points a plot `columns` wide draws of a long series: within each of
// `columns` equal stretches of the keys, between gaps, the first, lowest,
// highest and last point, in key order. Drawn, they give the same marks as
// the plot's own adaptive sampling gives the whole series, which reads them all.
void keepDrawnPoints(QVector<QCPGraphData> &points, int columns)
{
    if (columns <= 0 || points.size() <= 8 * qsizetype(columns)) return;
    const double first = points.front().key, width = (points.back().key - first) / columns;
    if (!(width > 0)) return;
    QVector<QCPGraphData> kept;
    kept.reserve(8 * qsizetype(columns));
    qsizetype i = 0;
    const qsizetype n = points.size();
    while (i < n) {
        if (std::isnan(points[i].value)) {
            kept.append(points[i++]);
            continue;
        }
        const qint64 column = qint64((points[i].key - first) / width);
        qsizetype lo = i, hi = i, last = i;
        for (; last + 1 < n && !std::isnan(points[last + 1].value) &&
               qint64((points[last + 1].key - first) / width) == column;
             ++last) {
            if (points[last + 1].value < points[lo].value) lo = last + 1;
            if (points[last + 1].value > points[hi].value) hi = last + 1;
        }
        qsizetype at[4] = {i, lo, hi, last};
        std::sort(std::begin(at), std::end(at));
        for (int k = 0; k < 4; ++k)
            if (k == 0 || at[k] != at[k - 1]) kept.append(points[at[k]]);
        i = last + 1;
    }
    points = std::move(kept);
}

} // namespace

PreparedSeries prepareSeries(const MemTable &table, int series, int drawnColumns)
{
    const SeriesDef &s = chartSeries()[size_t(series)];
    const int f = table.fieldByName(QString::fromLatin1(s.field));
    const std::vector<int32_t> &rows = table.order();
    const bool line = s.kind == SeriesKind::Line;

    // Points stand at their row's position. A point series simply has no point
    // where the value is null; a line series needs one NaN per run of nulls to
    // break the line there, and no more.
    size_t count = 0;
    bool inGap = false;
    for (int32_t row : rows) {
        const bool null = table.isNullAt(row, f);
        if (!null) ++count;
        else if (line && !inGap) ++count;
        inGap = null;
    }
    QVector<QCPGraphData> points;
    points.reserve(qsizetype(count));
    inGap = false;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (size_t pos = 0; pos < rows.size(); ++pos) {
        const int32_t row = rows[pos];
        const bool null = table.isNullAt(row, f);
        if (!null) points.append(QCPGraphData(double(pos), table.floatAt(row, f)));
        else if (line && !inGap) points.append(QCPGraphData(double(pos), nan));
        inGap = null;
    }
    keepDrawnPoints(points, drawnColumns);
    PreparedSeries p;
    p.series = series;
    if (seriesRole(series) == SeriesRole::State) p.bands = stateBands(table, f);
    const QCPGraphData *d = points.constData();
    p.index.build(int(points.size()), [d](int i) { return d[i].value; });
    p.points = QSharedPointer<QCPGraphDataContainer>::create();
    p.points->set(points, true);
    p.range = p.points->valueRange(p.hasValues);
    return p;
}

std::optional<std::vector<PreparedSeries>> prepareSeries(const MemTable &table, const std::vector<int> &series,
                                                         const WorkProgress &progress, int drawnColumns)
{
    (void)table.order(); // in order before the threads read it
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<PreparedSeries> out(series.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> stopped{false};
    const auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < series.size();) {
            if (stopped.load() || progress.stopped()) {
                stopped = true;
                return;
            }
            out[i] = prepareSeries(table, series[i], drawnColumns);
        }
    };
    {
        std::vector<std::jthread> pool;
        for (size_t t = 1; t < std::min(threads, series.size()); ++t) pool.emplace_back(work);
        work();
    }
    if (stopped) return std::nullopt;
    return out;
}

void ChartPlot::load(int series) { install(prepareSeries(*table_, series)); }

void ChartPlot::install(PreparedSeries p)
{
    const size_t i = size_t(p.series);
    graphs_[i]->setData(p.points);
    if (LaneGraph *l = lane(p.series)) l->setBands(std::move(p.bands));
    stale_[i] = false;
    valueIndex_[i] = std::move(p.index);
    valueRanges_[i] = p.range;
    hasValues_[i] = p.hasValues;
}

void ChartPlot::reload() { reload({}); }

void ChartPlot::reload(std::vector<PreparedSeries> prepared, const std::vector<bool> &active)
{
    // Visibility alone: the reload below updates legend, lanes and axes once.
    for (int i = 0; i < kSeriesCount; ++i)
        graphs_[size_t(i)]->setVisible(size_t(i) < active.size() && active[size_t(i)]);
    reload(std::move(prepared));
}

void ChartPlot::reload(std::vector<PreparedSeries> prepared)
{
    // Compartment B is charted when a reading has it (its blackout field is
    // then a number, null otherwise).
    const int fB = table_->fieldByName(u"assenza_rete_B");
    compartmentB_ = false;
    for (int32_t row : table_->order())
        if (!table_->isNullAt(row, fB)) {
            compartmentB_ = true;
            break;
        }
    std::vector<PreparedSeries *> ready(size_t(kSeriesCount), nullptr);
    for (PreparedSeries &p : prepared) ready[size_t(p.series)] = &p;
    for (int i = 0; i < kSeriesCount; ++i) {
        if (ready[size_t(i)]) {
            install(std::move(*ready[size_t(i)])); // switched on later, it shows at once
        } else if (isActive(i)) {
            load(i);
        } else {
            graphs_[size_t(i)]->data()->clear(); // the old points are no use any more
            if (LaneGraph *l = lane(i)) l->setBands({});
            stale_[size_t(i)] = true;
            hasValues_[size_t(i)] = false;
        }
    }
    updateExcursions();
    markedRow_ = -1;
    mark_->setVisible(false);
    hideReadout();
    updateLegend();
    updateLanes();
    updateAxes();
    setMessage(messageItalian_);
    unzoom();
}

void ChartPlot::setActive(int series, bool on)
{
    QCPGraph *g = graphs_[size_t(series)];
    // Loaded before it becomes visible, so the fit below finds its values.
    if (on && stale_[size_t(series)]) load(series);
    if (g->visible() == on) return;
    // What follows reads the visibility through inLegend() or the graph itself, so it must be set
    // first.
    g->setVisible(on);
    updateLegend();
    updateLanes();
    updateExcursions();
    updateAxes();
    fitValueAxis();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool ChartPlot::isActive(int series) const { return graphs_[size_t(series)]->visible(); }

// Counts the NaN points that break a line as well, so the number can exceed that of the readings
// with a value.
int ChartPlot::loadedPoints(int series) const { return graphs_[size_t(series)]->dataCount(); }

LaneGraph *ChartPlot::lane(int series) const
{
    // The cast holds because the constructor makes a LaneGraph for exactly the series with the
    // State role. Keep the two conditions alike.
    return seriesRole(series) == SeriesRole::State ? static_cast<LaneGraph *>(graphs_[size_t(series)]) : nullptr;
}

bool ChartPlot::lanesShown() const { return lanes_->visible(); }

bool ChartPlot::inLegend(int series) const
{
    // Also decides the lanes, the right-hand label, the shading and the read-out lines. A
    // compartment B series stays switched on while no reading has that compartment, and comes back
    // with the next table that does.
    return isActive(series) && (compartmentB_ || !isCompartmentBSeries(series));
}

void ChartPlot::setTitle(int series, const QString &title)
{
    titles_[series] = title;
    graphs_[size_t(series)]->setName(legendText(series));
    updateLanes();
    updateAxes();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

QString ChartPlot::legendText(int series) const
{
    // A fixed legend text wins over the title, so setTitle() changes nothing visible for such a
    // series.
    const char *fixed = chartSeries()[size_t(series)].legend;
    return fixed ? QString::fromLatin1(fixed) : titles_[series];
}

QString ChartPlot::titleText() const { return title_->text(); }

QRect ChartPlot::titleRect() const { return title_->outerRect(); }

void ChartPlot::setTitleLines(const QStringList &lines)
{
    title_->setText(lines.join(QLatin1Char('\n')));
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ChartPlot::setMessage(const QString &italian)
{
    // The Italian text is kept, not the translated one, so that setBuilt(), reload() and
    // retranslate() can work the display out anew. A given message goes before the "no readings"
    // text, which needs a built and empty chart.
    messageItalian_ = italian;
    QString shown;
    if (!italian.isEmpty()) shown = tr(italian);
    else if (built_ && table_->recordCount() == 0) shown = tr(kNoReadings);
    message_->setText(shown);
    message_->setVisible(!shown.isEmpty());
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

QString ChartPlot::messageText() const { return message_->visible() ? message_->text() : QString(); }

void ChartPlot::setBuilt(bool built)
{
    built_ = built;
    setMessage(messageItalian_);
}

void ChartPlot::setTranslator(std::function<QString(const QString &)> translate)
{
    translate_ = std::move(translate);
    retranslate();
}

// With no translator set the Italian text is shown as it is.
QString ChartPlot::tr(const QString &italian) const { return translate_ ? translate_(italian) : italian; }

void ChartPlot::retranslate()
{
    // Series titles are not touched here; they change through setTitle().
    gaps_->setPrefix(tr(kNoData));
    updateAxes();
    setMessage(messageItalian_);
}

QString ChartPlot::valueAxisLabel() const { return plot_->yAxis->label(); }

QString ChartPlot::rightAxisLabel() const { return plot_->yAxis2->visible() ? plot_->yAxis2->label() : QString(); }

void ChartPlot::updateAxes()
{
    plot_->yAxis->setLabel(tr(kDegrees));
    // The right-hand axis names what is on it, each series with its unit.
    QStringList right;
    for (int i = 0; i < kSeriesCount; ++i)
        if (seriesRole(i) == SeriesRole::Other && inLegend(i))
            right << legendText(i) + QStringLiteral(" (") + seriesUnit(i) + QLatin1Char(')');
    plot_->yAxis2->setLabel(right.join(QStringLiteral(", ")));
    plot_->yAxis2->setVisible(!right.isEmpty());
}

void ChartPlot::updateLanes()
{
    // One lane per shown state series, in list order from the top.
    QSharedPointer<QCPAxisTickerText> names = lanes_->axis(QCPAxis::atLeft)->ticker().dynamicCast<QCPAxisTickerText>();
    // The ticker is emptied and filled again, so that names and slots close up when a lane in the
    // middle disappears.
    names->clear();
    int laneCount = 0;
    for (int i = 0; i < kSeriesCount; ++i) {
        LaneGraph *l = lane(i);
        if (!l) continue;
        const bool shown = inLegend(i);
        if (!shown) continue;
        l->setSlot(laneCount);
        // Lane n covers n to n + 1 on the axis, so the half puts its name at mid-height.
        names->addTick(laneCount + 0.5, legendText(i));
        ++laneCount;
    }
    QCPLayoutGrid *layout = plot_->plotLayout();
    const bool wasShown = lanes_->visible();
    if (laneCount > 0) {
        lanes_->axis(QCPAxis::atLeft)->setRange(0, laneCount);
        // Three lanes take 3 * 16 + 40 = 88 pixels. Equal minimum and maximum pin the height, so
        // resizing the window stretches the main plot instead.
        const int h = laneCount * kLaneHeight + 40; // the lanes and the date labels under them
        lanes_->setMinimumSize(0, h);
        lanes_->setMaximumSize(QWIDGETSIZE_MAX, h);
        // Added just on the change from hidden to shown: the cell is already taken when the lanes
        // are in the layout.
        if (!wasShown) {
            layout->addElement(2, 0, lanes_);
            layout->setRowStretchFactor(2, 0.001);
            lanes_->setVisible(true);
        }
    } else if (wasShown) {
        // take() removes the rect without deleting it, so it can be added again; simplify() then
        // drops the empty row, which would otherwise keep its spacing.
        layout->take(lanes_);
        layout->simplify();
        lanes_->setVisible(false);
    }
    // The date labels go under the lowest of the two.
    plot_->xAxis->setTickLabels(laneCount == 0);
    lanes_->axis(QCPAxis::atBottom)->setTickLabels(laneCount > 0);
}

void ChartPlot::setEvidence(const ChartEvidence &e)
{
    excursions_->setBands(e.excursions);
    notes_ = e.notes;
    gaps_->setGaps(e.gaps);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Shading has no switch of its own: it follows its limit series, including the test for
// compartment B.
void ChartPlot::updateExcursions()
{
    for (int k = 0; k < kExcursionCount; ++k)
        excursions_->setShown(Excursion(k), inLegend(limitSeriesOf(Excursion(k))));
}

void ChartPlot::updateLegend()
{
    // The series in view, in list order; those of a compartment the charted
    // readings lack stay out.
    plot_->legend->clearItems();
    for (int i = 0; i < kSeriesCount; ++i)
        if (inLegend(i)) graphs_[size_t(i)]->addToLegend();
    plot_->legend->setVisible(plot_->legend->itemCount() > 0);
}

void ChartPlot::unzoom()
{
    // Cleared first, because fitValueAxis() does nothing while a hand-made value zoom stands.
    valueZoomed_ = false;
    const KeyRange full = fullKeyRange(table_->recordCount());
    plot_->xAxis->setRange(full.lower, full.upper);
    fitValueAxis();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ChartPlot::queueFit() { fitQueued_ = true; }

void ChartPlot::fitValueAxis()
{
    fitQueued_ = false;
    // A value range drawn with the rubber band stays through scrolling and wheel zoom until
    // unzoom() or showKeyRange() clears the flag.
    if (valueZoomed_) return;
    // Over the whole table each series' range is known from its load; only a
    // zoomed view needs a scan, and that of the rows in view alone.
    const QCPRange keys = plot_->xAxis->range();
    // Rows run from 0 to count - 1, so a view that covers both ends can use the stored ranges
    // without a search.
    const bool whole = keys.lower <= 0 && keys.upper >= table_->recordCount() - 1;
    for (QCPAxis *axis : {plot_->yAxis, plot_->yAxis2}) {
        bool any = false;
        QCPRange r;
        for (int i = 0; i < kSeriesCount; ++i) {
            QCPGraph *g = graphs_[size_t(i)];
            // Lane graphs have the lanes' own value axis, so they take no part in either fit.
            if (!g->visible() || g->valueAxis() != axis) continue;
            QCPRange gr = valueRanges_[size_t(i)];
            if (!hasValues_[size_t(i)]) continue;
            if (!whole) {
                const auto data = g->data();
                const auto begin = data->constBegin();
                // `false` leaves out the neighbours just outside the view, so a value off screen
                // does not stretch the axis. `last` is one past the final point in view.
                const int first = int(data->findBegin(keys.lower, false) - begin);
                const int last = int(data->findEnd(keys.upper, false) - begin);
                const auto r =
                    valueIndex_[size_t(i)].range(first, last, [&begin](int k) { return (begin + k)->value; });
                if (!r) continue;
                gr = QCPRange(r->first, r->second);
            }
            if (!any) r = gr;
            else r.expand(gr);
            any = true;
        }
        // With nothing to show the axis keeps its range.
        if (!any) continue;
        // Five per cent on each side: 2 to 8 becomes 1.7 to 8.3. A constant series has no height
        // to take a share of, so a flat 5 is shown from 4 to 6.
        const double pad = r.size() > 0 ? r.size() * 0.05 : 1.0;
        axis->setRange(r.lower - pad, r.upper + pad);
    }
}

// For steps that come in quick succession, such as wheel and drag: it leaves valueZoomed_ alone
// and puts off the fit. showKeyRange() instead drops the value zoom and fits at once.
void ChartPlot::setKeyRange(double lower, double upper)
{
    const KeyRange r = clampKeyRange({lower, upper}, table_->recordCount());
    plot_->xAxis->setRange(r.lower, r.upper);
    queueFit(); // once, before the next replot, however many events come first
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ChartPlot::showKeyRange(double lower, double upper)
{
    valueZoomed_ = false;
    const KeyRange r = clampKeyRange({lower, upper}, table_->recordCount());
    plot_->xAxis->setRange(r.lower, r.upper);
    fitValueAxis();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ChartPlot::zoomToRect(const QRect &pixels)
{
    // Under three pixels wide counts as no zoom, and with fewer than two rows there is nothing to
    // zoom into.
    if (pixels.width() < 3 || table_->recordCount() < 2) return;
    QCPAxis *x = plot_->xAxis;
    const double a = x->pixelToCoord(pixels.left()), b = x->pixelToCoord(pixels.right());
    const KeyRange r = clampKeyRange({std::min(a, b), std::max(a, b)}, table_->recordCount());
    x->setRange(r.lower, r.upper);
    // A flat rectangle zooms the rows alone and lets the value axes follow.
    if (pixels.height() >= 3) {
        for (QCPAxis *axis : {plot_->yAxis, plot_->yAxis2})
            axis->setRange(axis->pixelToCoord(pixels.bottom()), axis->pixelToCoord(pixels.top()));
        valueZoomed_ = true;
    } else {
        fitValueAxis();
    }
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ChartPlot::wheelZoom(double steps, double x)
{
    if (steps == 0 || table_->recordCount() < 2) return;
    const QCPRange now = plot_->xAxis->range();
    // The factor is 0.85 per notch: two notches give 0.7225, one notch back about 1.18. The
    // coordinate under the pointer is passed as the point to zoom around.
    const KeyRange r = zoomKeyRange({now.lower, now.upper}, plot_->xAxis->pixelToCoord(x), std::pow(0.85, steps),
                                    table_->recordCount());
    setKeyRange(r.lower, r.upper);
}

void ChartPlot::scrollByPixels(double pixels, double lowerAtStart, double upperAtStart)
{
    // At least one pixel, so the division below holds while the plot has no width.
    const double width = std::max(1, plot_->axisRect()->width());
    // The shift is taken from the range at the start of the drag, so moves do not add up. On 500
    // pixels showing rows 100 to 200, 50 pixels to the right shift by 10 and show 90 to 190.
    const double shift = pixels * (upperAtStart - lowerAtStart) / width;
    setKeyRange(lowerAtStart - shift, upperAtStart - shift);
}

int ChartPlot::rowAtPixel(double x) const
{
    const QCPRange view = plot_->xAxis->range();
    return nearestRow(plot_->xAxis->pixelToCoord(x), table_->recordCount(), view.lower, view.upper);
}

int ChartPlot::showReadoutAt(const QPointF &pos)
{
    const QRect main = plot_->axisRect()->rect();
    const bool over = main.contains(pos.toPoint()) || (lanes_->visible() && lanes_->rect().contains(pos.toPoint()));
    const int row = over ? rowAtPixel(pos.x()) : -1;
    if (row < 0) {
        hideReadout();
        return -1;
    }
    readoutRow_ = row;
    crosshair_->point1->setCoords(row, 0);
    crosshair_->point2->setCoords(row, 1);
    crosshair_->setVisible(true);

    QStringList lines{readoutTime(*table_, row)};
    std::vector<int> shown;
    for (int i = 0; i < kSeriesCount; ++i)
        if (inLegend(i)) shown.push_back(i);
    QStringList names;
    for (int i = 0; i < kSeriesCount; ++i) names << legendText(i);
    for (const ReadoutLine &l : readoutLines(*table_, row, shown, names))
        lines << l.name + QStringLiteral(": ") + l.value;
    if (notes_)
        lines << excursionReadout(
            *notes_, row, [this](Excursion k) { return excursions_->shown(k); }, translate_);
    if (readoutExtra_) lines << readoutExtra_(row);
    readout_->setText(lines.join(QLatin1Char('\n')));

    // Beside the cross-hair, never over it: every point of the reading lies on it.
    const QFontMetrics fm(readout_->font());
    const QSize text = fm.size(0, readout_->text());
    const QMargins pad = readout_->padding();
    const double w = text.width() + pad.left() + pad.right(), h = text.height() + pad.top() + pad.bottom();
    const double px = plot_->xAxis->coordToPixel(row);
    constexpr double gap = 14;
    double left = px + gap;
    if (left + w > main.right()) left = px - gap - w;
    const double top = std::clamp(pos.y() + gap, double(main.top()), std::max(double(main.top()), main.bottom() - h));
    readout_->position->setCoords(left, top);
    readout_->setVisible(true);
    return row;
}

void ChartPlot::hideReadout()
{
    readoutRow_ = -1;
    crosshair_->setVisible(false);
    readout_->setVisible(false);
}

QString ChartPlot::readoutText() const { return readout_->visible() ? readout_->text() : QString(); }

QRectF ChartPlot::readoutBox() const
{
    if (!readout_->visible()) return {};
    return QRectF(readout_->topLeft->pixelPosition(), readout_->bottomRight->pixelPosition());
}

void ChartPlot::setMarkedRow(int row)
{
    const int n = table_->recordCount();
    // A row outside the table clears the mark.
    markedRow_ = row >= 0 && row < n ? row : -1;
    mark_->setVisible(markedRow_ >= 0);
    if (markedRow_ >= 0) {
        mark_->point1->setCoords(markedRow_, 0);
        mark_->point2->setCoords(markedRow_, 1);
        const QCPRange view = plot_->xAxis->range();
        // A mark out of view is brought to the centre at the same zoom: with 0 to 100 in view, row
        // 250 shows 200 to 300. setKeyRange() queues the replot, hence the early return.
        if (markedRow_ < view.lower || markedRow_ > view.upper) {
            const double half = view.size() / 2;
            setKeyRange(markedRow_ - half, markedRow_ + half);
            return;
        }
    }
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Redraws this layer's buffer alone, so changes to axes, series or bands need a full replot
// instead.
void ChartPlot::replotOverlay() { overlay_->replot(); }

bool ChartPlot::eventFilter(QObject *o, QEvent *e)
{
    // The wheel is ours alone: QCustomPlot would first hit-test every series
    // under the pointer, which computes their lines over the whole view (as
    // long again as the replot itself on a year of readings).
    if (o == plot_ && e->type() == QEvent::Wheel) {
        auto *w = static_cast<QWheelEvent *>(e);
        // Qt reports 120 units for one notch of a common wheel; finer devices give fractions of a
        // step.
        wheelZoom(w->angleDelta().y() / 120.0, w->position().x());
        w->accept();
        return true;
    }
    // No move event follows once the pointer is outside, so the read-out has to be removed here.
    if (o == plot_ && e->type() == QEvent::Leave && readout_->visible()) {
        hideReadout();
        replotOverlay();
    }
    return QObject::eventFilter(o, e);
}

void ChartPlot::mousePress(QMouseEvent *e)
{
    pressPos_ = e->position();
    pressButton_ = e->button();
    // The right button scrolls; the left one draws the zoom rectangle.
    if (e->button() != Qt::RightButton) {
        // QCustomPlot emits mousePress before it starts a selection rectangle, so the mode chosen
        // here already applies to this press.
        plot_->setSelectionRectMode(QCP::srmCustom);
        return;
    }
    plot_->setSelectionRectMode(QCP::srmNone);
    dragging_ = true;
    // Pixel and range are kept together as the fixed reference for scrollByPixels() during the
    // drag.
    dragStartPixel_ = e->position().x();
    dragStartLower_ = plot_->xAxis->range().lower;
    dragStartUpper_ = plot_->xAxis->range().upper;
}

void ChartPlot::mouseMove(QMouseEvent *e)
{
    if (dragging_) {
        scrollByPixels(e->position().x() - dragStartPixel_, dragStartLower_, dragStartUpper_);
        return;
    }
    if (e->buttons() != Qt::NoButton) return; // a rubber band is being drawn
    // Remembered because a read-out that has just been hidden also needs a redraw, to erase it.
    const int before = readoutRow_;
    const int row = showReadoutAt(e->position());
    if (row >= 0 || before >= 0) replotOverlay();
}

void ChartPlot::mouseRelease(QMouseEvent *e)
{
    if (dragging_) {
        dragging_ = false;
        plot_->setSelectionRectMode(QCP::srmCustom);
        return;
    }
    // A click (no drag) on the plot or the lanes picks the nearest reading.
    if (e->button() == Qt::LeftButton && pressButton_ == Qt::LeftButton &&
        (e->position() - pressPos_).manhattanLength() <= 3) {
        const QPoint p = e->position().toPoint();
        if (plot_->axisRect()->rect().contains(p) || (lanes_->visible() && lanes_->rect().contains(p))) {
            const int row = rowAtPixel(e->position().x());
            if (row >= 0) emit rowClicked(row);
        }
    }
}

void ChartPlot::mouseDoubleClick(QMouseEvent *e)
{
    // By now the first click of the pair has already emitted rowClicked from mouseRelease(), so a
    // receiver gets both signals.
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    if (!plot_->axisRect()->rect().contains(p) && !(lanes_->visible() && lanes_->rect().contains(p))) return;
    const int row = rowAtPixel(e->position().x());
    if (row >= 0) emit rowDoubleClicked(row);
}

QImage ChartPlot::image()
{
    const QSize size = plot_->size();
    // A format without transparency on a white ground, at the widget's size and scale 1.
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::white);
    const QPixmap drawn = plot_->toPixmap(size.width(), size.height(), 1.0);
    QPainter p(&out);
    p.drawPixmap(0, 0, drawn);
    return out;
}

QImage ChartPlot::captionedImage(const QStringList &title, const QString &footer, int minWidth)
{
    const QString shownTitle = title_->text();
    title_->setText(title.join(QLatin1Char('\n')));
    plot_->replot(QCustomPlot::rpImmediateRefresh); // lays the plot out for the new title
    const QSize size = plot_->size();
    const double scale = size.width() > 0 && size.width() < minWidth ? double(minWidth) / size.width() : 1.0;
    const QPixmap drawn = plot_->toPixmap(size.width(), size.height(), scale);
    title_->setText(shownTitle);
    plot_->replot(QCustomPlot::rpQueuedReplot);

    QFont font = plot_->font();
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * scale);
    else font.setPixelSize(int(std::lround(font.pixelSize() * scale)));
    const QFontMetrics metrics(font);
    const int margin = int(std::ceil(4 * scale));
    const int footerHeight = footer.isEmpty() ? 0 : metrics.height() + 2 * margin;
    QImage out(drawn.width(), drawn.height() + footerHeight, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawPixmap(0, 0, drawn);
    if (footerHeight > 0) {
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(margin, drawn.height(), out.width() - 2 * margin, footerHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, footer);
    }
    return out;
}

void ChartPlot::saveImage(const QString &path) { saveImage(path, image()); }

void ChartPlot::saveImage(const QString &path, const QImage &img)
{
    const QByteArray format = imageFormatOf(path);
    // Written beside the target and renamed over it only when complete, so a
    // failed write leaves an existing file untouched; links planted by others
    // in a shared folder are refused there.
    views::ReplacingFile file(path);
    QImageWriter writer(&file.file(), format);
    if (format == "jpg") writer.setQuality(90);
    if (!writer.write(img))
        throw UserError(QStringLiteral("Impossibile salvare il grafico in %1: %2").arg(path, writer.errorString()));
    file.commit();
}

} // namespace gl::chart
