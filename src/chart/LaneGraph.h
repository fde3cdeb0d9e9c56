#pragma once
// A state series (door, blackout, events) drawn in the lane below the plot:
// a coloured band over the readings in which the state holds, nothing where
// it does not. The graph keeps its points (the read-out and the legend icon
// use them); only the drawing is the band's.
#include "ChartBands.h"

#include <qcustomplot.h>

#include <vector>

namespace gl::chart {

class LaneGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

    void setBands(std::vector<Band> bands) { bands_ = std::move(bands); }
    const std::vector<Band> &bands() const { return bands_; }
    // The lane's place from the top (0) of the lane axis, one unit each.
    void setSlot(int slot) { slot_ = slot; }
    int slot() const { return slot_; }

protected:
    void draw(QCPPainter *painter) override;

private:
    std::vector<Band> bands_;
    int slot_ = 0;
};

} // namespace gl::chart
