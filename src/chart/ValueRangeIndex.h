#pragma once
// The smallest and largest value of a stretch of a series' points without
// reading every point: per block of points their extremes are kept, so the
// value axis can follow a zoom or a scroll over a year of readings at each
// step (a scan of a million points per series was most of a wheel step).
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace gl::chart {

class ValueRangeIndex {
public:
    static constexpr int kBlock = 256;

    // `at(i)` is the value of point i, 0 <= i < count; NaN (a gap) is no value.
    template <class ValueAt>
    void build(int count, ValueAt at)
    {
        count_ = count;
        const size_t blocks = size_t((count + kBlock - 1) / kBlock);
        mins_.assign(blocks, kInf);
        maxs_.assign(blocks, -kInf);
        for (int i = 0; i < count; ++i) {
            const double v = at(i);
            if (std::isnan(v)) continue;
            const size_t b = size_t(i / kBlock);
            mins_[b] = std::min(mins_[b], v);
            maxs_[b] = std::max(maxs_[b], v);
        }
    }

    // The extremes of the points first <= i < last; nothing when none has a value.
    template <class ValueAt>
    std::optional<std::pair<double, double>> range(int first, int last, ValueAt at) const
    {
        first = std::max(first, 0);
        last = std::min(last, count_);
        double lo = kInf, hi = -kInf;
        const auto scan = [&](int a, int b) {
            for (int i = a; i < b; ++i) {
                const double v = at(i);
                if (std::isnan(v)) continue;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        };
        if (first < last) {
            const int firstFull = (first + kBlock - 1) / kBlock,
                      lastFull = last / kBlock; // whole blocks [firstFull, lastFull)
            if (firstFull >= lastFull) {
                scan(first, last);
            } else {
                scan(first, firstFull * kBlock);
                for (int b = firstFull; b < lastFull; ++b) {
                    lo = std::min(lo, mins_[size_t(b)]);
                    hi = std::max(hi, maxs_[size_t(b)]);
                }
                scan(lastFull * kBlock, last);
            }
        }
        if (lo > hi) return std::nullopt;
        return std::pair<double, double>{lo, hi};
    }

private:
    static constexpr double kInf = std::numeric_limits<double>::infinity();
    int count_ = 0;
    std::vector<double> mins_, maxs_;
};

} // namespace gl::chart
