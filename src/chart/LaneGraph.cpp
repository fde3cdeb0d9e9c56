#include "LaneGraph.h"

#include <algorithm>
#include <cmath>

namespace gl::chart {

void LaneGraph::draw(QCPPainter *painter)
{
    QCPAxis *keys = keyAxis(), *values = valueAxis();
    if (!keys || !values || bands_.empty()) return;
    const QCPRange view = keys->range();
    // A band covers its readings from half a reading before the first to half
    // after the last, so a single reading is as wide as its place on the axis.
    const auto firstVisible = std::lower_bound(bands_.begin(), bands_.end(), view.lower - 0.5,
                                               [](const Band &b, double k) { return b.last + 0.5 < k; });
    const double top = values->coordToPixel(slot_ + 0.15), bottom = values->coordToPixel(slot_ + 0.85);
    const double y = std::min(top, bottom), h = std::max(1.0, std::abs(bottom - top));
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(pen().color()));
    painter->setAntialiasing(false);
    // Bands closer than a pixel are drawn as one: a year of door openings is
    // a few hundred rectangles, not tens of thousands.
    double runStart = 0, runEnd = -1e300;
    bool open = false;
    for (auto it = firstVisible; it != bands_.end() && it->first - 0.5 <= view.upper; ++it) {
        double a = keys->coordToPixel(it->first - 0.5), b = keys->coordToPixel(it->last + 0.5);
        if (a > b) std::swap(a, b);
        if (b - a < 1) b = a + 1;
        if (open && a <= runEnd + 1) {
            runEnd = std::max(runEnd, b);
            continue;
        }
        if (open) painter->drawRect(QRectF(runStart, y, runEnd - runStart, h));
        runStart = a;
        runEnd = b;
        open = true;
    }
    if (open) painter->drawRect(QRectF(runStart, y, runEnd - runStart, h));
}

} // namespace gl::chart
