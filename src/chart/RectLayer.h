#pragma once
// Something drawn over the whole height of an axis rect, behind or over its
// series, clipped to it: the base of the gap bands and the limit shading.
#include <qcustomplot.h>

namespace gl::chart {

class RectLayer : public QCPLayerable {
public:
    explicit RectLayer(QCPAxisRect *rect) : QCPLayerable(rect->parentPlot(), QString(), rect), rect_(rect) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override { painter->setAntialiasing(false); }
    QRect clipRect() const override { return rect_->rect(); }
    QCPAxisRect *rect() const { return rect_; }

private:
    QCPAxisRect *rect_;
};

} // namespace gl::chart
