/*
 * Shades the readings outside the limits as translucent full-height rectangles, one pass per
 * excursion kind switched on through setShown.
 */
#include "ExcursionLayer.h"

#include <algorithm>

namespace gl::chart {

void ExcursionLayer::draw(QCPPainter *painter)
{
    QCPAxis *x = rect()->axis(QCPAxis::atBottom);
    const QCPRange view = x->range();
    const QRect area = rect()->rect();
    painter->setPen(Qt::NoPen);
    for (int k = 0; k < kExcursionCount; ++k) {
        if (!shown_[size_t(k)]) continue;
        const bool high = Excursion(k) == Excursion::HighA || Excursion(k) == Excursion::HighB;
        painter->setBrush(high ? QColor(255, 60, 60, 40) : QColor(60, 110, 255, 40));
        const std::vector<Band> &bands = bands_.bands[size_t(k)];
        // Needs bands in ascending order. With view.lower at 10.2 the search skips those ending at
        // reading 9 or earlier, as 9.5 < 9.7.
        auto it = std::lower_bound(bands.begin(), bands.end(), view.lower - 0.5,
                                   [](const Band &b, double key) { return b.last + 0.5 < key; });
        for (; it != bands.end() && it->first - 0.5 <= view.upper; ++it) {
            double a = x->coordToPixel(it->first - 0.5), b = x->coordToPixel(it->last + 0.5);
            // A short excursion in a wide view would shrink below a pixel, so it gets one.
            if (b - a < 1) b = a + 1;
            painter->drawRect(QRectF(a, area.top(), b - a, area.height()));
        }
    }
}

} // namespace gl::chart
