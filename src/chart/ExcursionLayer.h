#pragma once
// The time above the high limit and below the low limit, shaded in light
// colours behind the series over the readings concerned.
#include "ChartExcursions.h"

#include <qcustomplot.h>

namespace gl::chart {

class ExcursionLayer : public QCPLayerable {
public:
    explicit ExcursionLayer(QCPAxisRect *rect);

    void setBands(ExcursionBands bands) { bands_ = std::move(bands); }
    const ExcursionBands &bands() const { return bands_; }
    void setShown(Excursion e, bool shown) { shown_[size_t(e)] = shown; }
    bool shown(Excursion e) const { return shown_[size_t(e)]; }

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override;
    void draw(QCPPainter *painter) override;
    QRect clipRect() const override;

private:
    QCPAxisRect *rect_;
    ExcursionBands bands_;
    std::array<bool, kExcursionCount> shown_{};
};

} // namespace gl::chart
