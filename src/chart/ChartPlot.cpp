#include "ChartPlot.h"

#include "Errors.h"
#include "MarkerGraph.h"
#include "RowDateTicker.h"

#include <qcustomplot.h>

#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <cmath>
#include <limits>

namespace gl::chart {

namespace {
QColor rgb(uint32_t c) { return QColor(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF); }

QCPScatterStyle markerStyle(const SeriesDef &s, const QColor &colour)
{
    const auto shape = s.marker == Marker::Diamond ? QCPScatterStyle::ssDiamond : QCPScatterStyle::ssSquare;
    const QColor fill = s.fixedFill ? rgb(s.markerFill) : colour;
    return QCPScatterStyle(shape, QPen(colour, 1.0), QBrush(fill), 7);
}
} // namespace

ChartPlot::ChartPlot(QCustomPlot *plot, const MemTable *table) : QObject(plot), plot_(plot), table_(table)
{
    plot_->setBackground(Qt::white);
    plot_->setAntialiasedElements(QCP::aeAll);
    plot_->setNotAntialiasedElements(QCP::aeNone);

    // Title lines above the plot.
    title_ = new QCPTextElement(plot_, QString(), QFont(plot_->font().family(), 11, QFont::Bold));
    plot_->plotLayout()->insertRow(0);
    plot_->plotLayout()->addElement(0, 0, title_);

    QCPAxis *x = plot_->xAxis;
    x->setTicker(QSharedPointer<QCPAxisTicker>(new RowDateTicker(table_, table_->fieldByName(u"Data"))));
    x->ticker()->setTickCount(6);
    x->setRange(0, 1);
    plot_->yAxis->setRange(0, 1);

    const auto &defs = chartSeries();
    for (int i = 0; i < kSeriesCount; ++i) {
        const SeriesDef &s = defs[size_t(i)];
        // A graph registers itself with the plot of its axes.
        QCPGraph *g = s.kind == SeriesKind::Point ? new MarkerGraph(x, plot_->yAxis) : new QCPGraph(x, plot_->yAxis);
        const QColor colour = rgb(seriesColour(i));
        g->setObjectName(QLatin1String(s.component));
        g->setAntialiased(true);
        g->setAntialiasedScatters(true);
        g->setAdaptiveSampling(true);
        g->setPen(QPen(colour, 1.0));
        if (s.kind == SeriesKind::Line) {
            g->setLineStyle(QCPGraph::lsLine);
        } else {
            g->setLineStyle(QCPGraph::lsNone);
            g->setScatterStyle(markerStyle(s, colour));
        }
        g->setVisible(s.activeAtStart);
        graphs_.push_back(g);
        stale_.push_back(false);
        valueRanges_.emplace_back();
        hasValues_.push_back(false);
        titles_ << QString::fromLatin1(s.title);
        g->setName(legendText(i));
    }
    plot_->legend->setVisible(true);
    plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    updateLegend();

    // Zoom: a rubber band over the plot or the wheel, on the reading axis only;
    // the value axis follows the series in view.
    plot_->setInteraction(QCP::iRangeZoom, true);
    plot_->axisRect()->setRangeZoomAxes(x, nullptr);
    plot_->setSelectionRectMode(QCP::srmZoom);
    connect(x, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this] { keyRangeChanged(); });
    connect(plot_, &QCustomPlot::mousePress, this, &ChartPlot::mousePress);
    connect(plot_, &QCustomPlot::mouseMove, this, &ChartPlot::mouseMove);
    connect(plot_, &QCustomPlot::mouseRelease, this, &ChartPlot::mouseRelease);
}

void ChartPlot::load(int series)
{
    const SeriesDef &s = chartSeries()[size_t(series)];
    const int f = table_->fieldByName(QString::fromLatin1(s.field));
    const std::vector<int32_t> &rows = table_->order();
    const bool line = s.kind == SeriesKind::Line;

    // Points stand at their row's position. A point series simply has no point
    // where the value is null; a line series needs one NaN per run of nulls to
    // break the line there, and no more.
    size_t count = 0;
    bool inGap = false;
    for (int32_t row : rows) {
        const bool null = table_->isNullAt(row, f);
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
        const bool null = table_->isNullAt(row, f);
        if (!null) points.append(QCPGraphData(double(pos), table_->floatAt(row, f)));
        else if (line && !inGap) points.append(QCPGraphData(double(pos), nan));
        inGap = null;
    }
    QCPGraph *g = graphs_[size_t(series)];
    g->data()->set(points, true);
    stale_[size_t(series)] = false;
    bool found = false;
    valueRanges_[size_t(series)] = g->getValueRange(found);
    hasValues_[size_t(series)] = found;
}

void ChartPlot::reload()
{
    for (int i = 0; i < kSeriesCount; ++i) {
        if (isActive(i)) {
            load(i);
        } else {
            graphs_[size_t(i)]->data()->clear(); // the old points are no use any more
            stale_[size_t(i)] = true;
            hasValues_[size_t(i)] = false;
        }
    }
    unzoom();
}

void ChartPlot::setActive(int series, bool on)
{
    QCPGraph *g = graphs_[size_t(series)];
    if (on && stale_[size_t(series)]) load(series);
    if (g->visible() == on) return;
    g->setVisible(on);
    updateLegend();
    fitValueAxis();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool ChartPlot::isActive(int series) const { return graphs_[size_t(series)]->visible(); }

int ChartPlot::loadedPoints(int series) const { return graphs_[size_t(series)]->dataCount(); }

void ChartPlot::setTitle(int series, const QString &title)
{
    titles_[series] = title;
    graphs_[size_t(series)]->setName(legendText(series));
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

QString ChartPlot::legendText(int series) const
{
    const char *fixed = chartSeries()[size_t(series)].legend;
    return fixed ? QString::fromLatin1(fixed) : titles_[series];
}

QString ChartPlot::titleText() const { return title_->text(); }

void ChartPlot::setTitleLines(const QStringList &lines)
{
    title_->setText(lines.join(QLatin1Char('\n')));
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ChartPlot::updateLegend()
{
    // Only the active series, in list order.
    plot_->legend->clearItems();
    for (QCPGraph *g : graphs_)
        if (g->visible()) g->addToLegend();
    plot_->legend->setVisible(plot_->legend->itemCount() > 0);
}

void ChartPlot::unzoom()
{
    const int n = table_->recordCount();
    // The reading axis spans every row of the table; with fewer than two rows
    // a range of one reading either side keeps the axis valid.
    if (n >= 2) plot_->xAxis->setRange(0, n - 1);
    else plot_->xAxis->setRange(-1, 1);
    fitValueAxis();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ChartPlot::keyRangeChanged()
{
    fitValueAxis();
}

void ChartPlot::fitValueAxis()
{
    // Over the whole table each series' range is known from its load; only a
    // zoomed view needs a scan, and that of the rows in view alone.
    const QCPRange keys = plot_->xAxis->range();
    const bool whole = keys.lower <= 0 && keys.upper >= table_->recordCount() - 1;
    bool any = false;
    QCPRange r;
    for (int i = 0; i < kSeriesCount; ++i) {
        QCPGraph *g = graphs_[size_t(i)];
        if (!g->visible()) continue;
        bool found = hasValues_[size_t(i)];
        const QCPRange gr = whole ? valueRanges_[size_t(i)] : g->getValueRange(found, QCP::sdBoth, keys);
        if (!found) continue;
        if (!any) r = gr;
        else r.expand(gr);
        any = true;
    }
    if (!any) return;
    const double pad = r.size() > 0 ? r.size() * 0.05 : 1.0;
    plot_->yAxis->setRange(r.lower - pad, r.upper + pad);
}

void ChartPlot::mousePress(QMouseEvent *e)
{
    // The right button scrolls; the left one draws the zoom rectangle.
    if (e->button() != Qt::RightButton) {
        plot_->setSelectionRectMode(QCP::srmZoom);
        return;
    }
    plot_->setSelectionRectMode(QCP::srmNone);
    dragging_ = true;
    dragStartPixel_ = e->position().x();
    dragStartLower_ = plot_->xAxis->range().lower;
    dragStartUpper_ = plot_->xAxis->range().upper;
}

void ChartPlot::mouseMove(QMouseEvent *e)
{
    if (!dragging_) return;
    const double width = std::max(1, plot_->axisRect()->width());
    const double shift = (e->position().x() - dragStartPixel_) * (dragStartUpper_ - dragStartLower_) / width;
    plot_->xAxis->setRange(dragStartLower_ - shift, dragStartUpper_ - shift);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ChartPlot::mouseRelease(QMouseEvent *)
{
    if (!dragging_) return;
    dragging_ = false;
    plot_->setSelectionRectMode(QCP::srmZoom);
}

QImage ChartPlot::image()
{
    const QSize size = plot_->size();
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::white);
    const QPixmap drawn = plot_->toPixmap(size.width(), size.height(), 1.0);
    QPainter p(&out);
    p.drawPixmap(0, 0, drawn);
    return out;
}

void ChartPlot::saveJpeg(const QString &path)
{
    const QImage img = image();
    // Written beside the target and renamed over it only when complete, so a
    // failed write leaves an existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw UserError(QStringLiteral("Impossibile salvare il grafico in %1: %2").arg(path, file.errorString()));
    QImageWriter writer(&file, "jpg");
    writer.setQuality(90);
    if (!writer.write(img)) {
        file.cancelWriting();
        throw UserError(QStringLiteral("Impossibile salvare il grafico in %1: %2").arg(path, writer.errorString()));
    }
    if (!file.commit())
        throw UserError(QStringLiteral("Impossibile salvare il grafico in %1: %2").arg(path, file.errorString()));
}

} // namespace gl::chart
