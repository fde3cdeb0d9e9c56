#pragma once
// A point series that stays quick with a million points. QCustomPlot's own
// scatter sampling keeps every point of a pixel column whose values are all
// equal (a blackout series is 0 on almost every reading), so a year drew a
// million markers, about a second a replot. Here a column keeps one point
// per distinct value pixel: the same picture, a few thousand markers.
#include <qcustomplot.h>

namespace gl::chart {

class MarkerGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void getOptimizedScatterData(QVector<QCPGraphData> *scatterData, QCPGraphDataContainer::const_iterator begin,
                                 QCPGraphDataContainer::const_iterator end) const override;
};

} // namespace gl::chart
