#include "GapLayer.h"

#include <algorithm>

namespace gl::chart {

void GapLayer::draw(QCPPainter *painter)
{
    QCPAxis *x = rect()->axis(QCPAxis::atBottom);
    const QCPRange view = x->range();
    const QRect area = rect()->rect();
    const QFontMetrics fm(painter->font());
    double lastLabel = -1e300;
    const auto first = std::lower_bound(gaps_.begin(), gaps_.end(), view.lower - 1,
                                        [](const Gap &g, double k) { return g.before + 1 < k; });
    for (auto it = first; it != gaps_.end() && it->before <= view.upper; ++it) {
        double a = x->coordToPixel(it->before), b = x->coordToPixel(it->before + 1);
        if (b - a < 4) { // at least a few pixels, centred on the gap
            const double mid = (a + b) / 2;
            a = mid - 2;
            b = mid + 2;
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 28));
        painter->drawRect(QRectF(a, area.top(), b - a, area.height()));
        // The label runs up the band; one where the last would be overwritten is left out.
        const double centre = (a + b) / 2;
        if (centre - lastLabel < fm.height() + 2) continue;
        lastLabel = centre;
        painter->save();
        painter->setPen(QColor(70, 70, 70));
        painter->translate(centre + fm.ascent() / 2.0 - 1, area.bottom() - 6);
        painter->rotate(-90);
        painter->drawText(0, 0, gapLabel(prefix_, *it));
        painter->restore();
    }
}

} // namespace gl::chart
