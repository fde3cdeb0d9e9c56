/*
 * Thins the points in one pass before their markers are drawn, keeping the first to land on each
 * pixel. Since points come sorted by key, only the current column's value pixels need remembering.
 */
#include "MarkerGraph.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace gl::chart {

void MarkerGraph::getOptimizedScatterData(QVector<QCPGraphData> *scatterData,
                                          QCPGraphDataContainer::const_iterator begin,
                                          QCPGraphDataContainer::const_iterator end) const
{
    QCPAxis *keys = keyAxis(), *values = valueAxis();
    if (!adaptiveSampling() || !keys || !values || scatterSkip() > 0)
        return QCPGraph::getOptimizedScatterData(scatterData, begin, end);
    scatterData->clear();
    const QCPRange range = values->range();
    int column = INT_MIN;
    std::vector<int> seen; // value pixels already marked in this key column
    for (auto it = begin; it != end; ++it) {
        // Written as a negation because comparisons with NaN are false, so a gap is dropped too.
        if (!(it->value >= range.lower && it->value <= range.upper)) continue; // off the plot, or a gap
        const int kp = int(std::floor(keys->coordToPixel(it->key)));
        const int vp = int(std::lround(values->coordToPixel(it->value)));
        // Points at pixels (10,40), (10,40), (10,41), (11,40) lose only the second: the new column
        // clears the list.
        if (kp != column) {
            column = kp;
            seen.clear();
        } else if (std::find(seen.begin(), seen.end(), vp) != seen.end()) {
            continue;
        }
        seen.push_back(vp);
        scatterData->append(*it);
    }
}

} // namespace gl::chart
