#pragma once
// The chart widget's set-up and behaviour over QCustomPlot: a title element,
// the 27 series of chartSeries() reading the chart table, a horizontal axis
// that counts readings and labels them with their Data; temperatures on a
// degrees axis, limits and set points as dashed steps, power, voltages and
// humidity on a right-hand axis, door, blackout and event states as bands in
// a lane below; logging gaps as labelled bands; the legend beside the plot;
// a read-out with a cross-hair under the pointer and a mark on the reading
// the log's cursor stands on; rectangle zoom on both axes, wheel zoom and
// right-button scrolling on the reading axis, both stopping at the first and
// last reading; and the image export.
#include "ChartBands.h"
#include "ChartSeries.h"
#include "MemTable.h"
#include "ValueRangeIndex.h"
#include "Work.h"

#include <QImage>
#include <qcustomplot.h>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace gl::chart {

class ExcursionLayer;
class GapLayer;
class LaneGraph;
struct ChartEvidence;
struct ExcursionNotes;

// One series' points read from the chart table, with what the plot keeps
// beside them; made on any thread (it only reads the table), shown with
// ChartPlot::reload(prepared) on the window's.
struct PreparedSeries {
    int series = -1;
    QSharedPointer<QCPGraphDataContainer> points;
    std::vector<Band> bands; // a state series' lane
    ValueRangeIndex index;
    QCPRange range;
    bool hasValues = false;
};
// With `drawnColumns`, a long series keeps only the points a plot that many
// columns wide draws of it (a picture that is never zoomed: the report's).
PreparedSeries prepareSeries(const MemTable &table, int series, int drawnColumns = 0);
// Those of `series`, read side by side on worker threads; nullopt when
// `progress` asked to stop before they were all read.
std::optional<std::vector<PreparedSeries>> prepareSeries(const MemTable &table, const std::vector<int> &series,
                                                         const WorkProgress &progress, int drawnColumns = 0);

class ChartPlot : public QObject {
    Q_OBJECT
public:
    // `table` is the chart table (cdsGrafico) and must outlive this object.
    ChartPlot(QCustomPlot *plot, const MemTable *table);

    QCustomPlot *plot() const { return plot_; }

    // Every series re-reads the table. Active series get their points now; an
    // inactive one when it is first switched on, before that replot, so it
    // still shows at once (a year of readings in all 27 series would not fit
    // the memory a chart may take).
    void reload();
    // The same with the points of some series read beforehand (prepareSeries
    // over the table as it is now), active or not; the other active ones are read here.
    void reload(std::vector<PreparedSeries> prepared);
    // ... with the series of `active` switched on and the others off first.
    void reload(std::vector<PreparedSeries> prepared, const std::vector<bool> &active);

    void setActive(int series, bool on);
    bool isActive(int series) const;
    // Points the series holds now (a run of nulls in a line series is one gap point).
    int loadedPoints(int series) const;
    QCPGraph *graph(int series) const { return graphs_[size_t(series)]; }
    // The lane bands of a state series (empty for the others).
    LaneGraph *lane(int series) const;
    QCPAxisRect *laneRect() const { return lanes_; }
    bool lanesShown() const;
    // Whether the series has an entry in the legend now: active, and not of a
    // compartment the charted readings lack.
    bool inLegend(int series) const;

    QStringList titles() const { return titles_; }
    void setTitle(int series, const QString &title);
    QString legendText(int series) const;

    QString titleText() const; // lines joined by "\n"
    QRect titleRect() const;   // where the title is drawn, in widget pixels
    void setTitleLines(const QStringList &lines);

    // A text across the middle of the plot ("nessuna lettura nell'intervallo",
    // a refused range), given in Italian and shown translated; empty hides it.
    void setMessage(const QString &italian);
    QString messageText() const; // as shown
    // Whether a build has been charted (an empty table then says so).
    void setBuilt(bool built);

    // The chart's own window texts go through the window's translation: the
    // function turns an Italian text into the language shown.
    void setTranslator(std::function<QString(const QString &)> translate);
    void retranslate();
    QString valueAxisLabel() const;
    QString rightAxisLabel() const; // empty while no series of that axis is shown

    // Both axes back to the full range of the active series.
    void unzoom();
    // Shows readings lower .. upper on the reading axis (kept within the table), the value axes following.
    void showKeyRange(double lower, double upper);
    // Zoom to a rectangle of the plot in pixels, on both axes (what the left-button rubber band does).
    void zoomToRect(const QRect &pixels);
    // The wheel: `steps` notches (positive zooms in) about the pixel column `x`.
    void wheelZoom(double steps, double x);
    // The right-button drag: shift the view by `pixels` (positive moves to earlier readings).
    void scrollByPixels(double pixels, double lowerAtStart, double upperAtStart);
    bool valueAxisZoomed() const { return valueZoomed_; }

    // The read-out: the nearest reading to the pointer at `pos` (widget
    // pixels), with a cross-hair; -1 and hidden when the pointer is off the plot.
    int showReadoutAt(const QPointF &pos);
    void hideReadout();
    int readoutRow() const { return readoutRow_; }
    QString readoutText() const;
    // Lines the read-out adds under the values of a row (what is known of the
    // episode there, such as its note); none when unset or empty.
    void setReadoutExtra(std::function<QStringList(int row)> extra) { readoutExtra_ = std::move(extra); }
    QRectF readoutBox() const; // in widget pixels, as last placed
    // The chart row at a pixel column of the plot (nearest reading in view), -1 when none.
    int rowAtPixel(double x) const;

    // Marks a reading (the log's cursor); brings it into view, keeping the zoom's width. -1 removes the mark.
    void setMarkedRow(int row);
    int markedRow() const { return markedRow_; }

    // Gap bands of the charted readings.
    const GapLayer *gapLayer() const { return gaps_; }
    // The time above / below the limits, shaded while the limit's series is
    // shown, and the gap bands.
    void setEvidence(const ChartEvidence &e);
    const ExcursionLayer *excursionLayer() const { return excursions_; }

    // The chart as drawn on screen, at its current size, on white.
    QImage image();
    // The picture "Salva Grafico" writes: the chart as drawn with `title` as
    // its title lines, at least `minWidth` pixels wide (a narrower widget is
    // drawn scaled up, text and lines alike), and `footer` on a line of its
    // own below the chart; on white. The chart on screen is left as it was.
    QImage captionedImage(const QStringList &title, const QString &footer, int minWidth);
    // Writes `img` (image() when omitted) in the format the extension names
    // (.jpg/.jpeg as JPEG quality 90, .png as PNG); throws UserError when the
    // file cannot be written, leaving any existing file as it was.
    void saveImage(const QString &path);
    void saveImage(const QString &path, const QImage &img);

signals:
    void rowClicked(int row);
    void rowDoubleClicked(int row);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void load(int series);
    void install(PreparedSeries p);
    void updateLegend();
    void updateAxes();
    void updateLanes();
    void updateExcursions();
    void fitValueAxis();
    void queueFit();
    void setKeyRange(double lower, double upper);
    void mousePress(QMouseEvent *e);
    void mouseMove(QMouseEvent *e);
    void mouseRelease(QMouseEvent *e);
    void mouseDoubleClick(QMouseEvent *e);
    void replotOverlay();
    QString tr(const QString &italian) const;

    QCustomPlot *plot_;
    const MemTable *table_;
    QCPTextElement *title_ = nullptr;
    QCPAxisRect *lanes_ = nullptr;
    QCPLayoutGrid *legendCell_ = nullptr;
    QCPMarginGroup *margins_ = nullptr;
    GapLayer *gaps_ = nullptr;
    ExcursionLayer *excursions_ = nullptr;
    std::shared_ptr<const ExcursionNotes> notes_; // what the read-out says on an excursion band
    QCPLayer *overlay_ = nullptr;
    QCPItemStraightLine *crosshair_ = nullptr, *mark_ = nullptr;
    QCPItemText *readout_ = nullptr, *message_ = nullptr;
    std::vector<QCPGraph *> graphs_;
    std::vector<bool> stale_;                 // not yet read since the last reload
    std::vector<QCPRange> valueRanges_;       // each series' values over the whole table
    std::vector<bool> hasValues_;             // ... when it has any
    std::vector<ValueRangeIndex> valueIndex_; // ... and over any stretch of it
    QStringList titles_;
    std::function<QString(const QString &)> translate_;
    QString messageItalian_;
    bool built_ = false;
    bool compartmentB_ = false; // the charted readings have compartment B
    bool valueZoomed_ = false;  // a rectangle set the value axes: they no longer follow the view
    bool fitQueued_ = false;
    bool dragging_ = false;
    QPointF pressPos_;
    Qt::MouseButton pressButton_ = Qt::NoButton;
    double dragStartPixel_ = 0;
    double dragStartLower_ = 0, dragStartUpper_ = 0;
    int readoutRow_ = -1;
    std::function<QStringList(int row)> readoutExtra_;
    int markedRow_ = -1;
};

} // namespace gl::chart
