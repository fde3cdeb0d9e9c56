#pragma once
// The time above the high limit and below the low limit, shaded in light
// colours behind the series over the readings concerned.
#include "ChartEvidence.h"

#include "RectLayer.h"

namespace gl::chart {

class ExcursionLayer : public RectLayer {
public:
    using RectLayer::RectLayer;

    void setBands(ExcursionBands bands) { bands_ = std::move(bands); }
    const ExcursionBands &bands() const { return bands_; }
    void setShown(Excursion e, bool shown) { shown_[size_t(e)] = shown; }
    bool shown(Excursion e) const { return shown_[size_t(e)]; }

protected:
    void draw(QCPPainter *painter) override;

private:
    ExcursionBands bands_;
    std::array<bool, kExcursionCount> shown_{};
};

} // namespace gl::chart
