#pragma once
// The chart widget's set-up and behaviour over QCustomPlot: a title element,
// the 27 series of chartSeries() reading the chart table, a horizontal axis
// that counts readings and labels them with their Data, rubber-band zoom on
// the horizontal axis, scrolling by dragging with the right button, and the
// image export.
#include "ChartSeries.h"
#include "MemTable.h"

#include <QImage>
#include <qcustomplot.h>
#include <QObject>
#include <QStringList>
#include <vector>


namespace gl::chart {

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

    void setActive(int series, bool on);
    bool isActive(int series) const;
    // Points the series holds now (a run of nulls in a line series is one gap point).
    int loadedPoints(int series) const;
    QCPGraph *graph(int series) const { return graphs_[size_t(series)]; }

    QStringList titles() const { return titles_; }
    void setTitle(int series, const QString &title);
    QString legendText(int series) const;

    QString titleText() const;               // lines joined by "\n"
    void setTitleLines(const QStringList &lines);

    // Both axes back to the full range of the active series.
    void unzoom();

    // The chart as drawn on screen, at its current size, on white.
    QImage image();
    // Writes image() as a JPEG; throws UserError when the file cannot be
    // written, leaving any existing file as it was.
    void saveJpeg(const QString &path);

private:
    void load(int series);
    void updateLegend();
    void fitValueAxis();
    void keyRangeChanged();
    void mousePress(QMouseEvent *e);
    void mouseMove(QMouseEvent *e);
    void mouseRelease(QMouseEvent *e);

    QCustomPlot *plot_;
    const MemTable *table_;
    QCPTextElement *title_ = nullptr;
    std::vector<QCPGraph *> graphs_;
    std::vector<bool> stale_;     // not yet read since the last reload
    std::vector<QCPRange> valueRanges_; // each series' values over the whole table
    std::vector<bool> hasValues_;       // ... when it has any
    QStringList titles_;
    bool dragging_ = false;
    double dragStartPixel_ = 0;
    double dragStartLower_ = 0, dragStartUpper_ = 0;
};

} // namespace gl::chart
