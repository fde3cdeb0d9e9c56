#pragma once
// Logging gaps on the plot: the reading axis counts readings, so hours
// without any would not show; each gap gets a light band between its two
// readings, labelled with its times.
#include "ChartBands.h"

#include "RectLayer.h"

#include <vector>

namespace gl::chart {

class GapLayer : public RectLayer {
public:
    using RectLayer::RectLayer;

    void setGaps(std::vector<Gap> gaps) { gaps_ = std::move(gaps); }
    const std::vector<Gap> &gaps() const { return gaps_; }
    void setPrefix(const QString &prefix) { prefix_ = prefix; } // the translated "nessun dato"
    const QString &prefix() const { return prefix_; }

protected:
    void draw(QCPPainter *painter) override;

private:
    std::vector<Gap> gaps_;
    QString prefix_;
};

} // namespace gl::chart
