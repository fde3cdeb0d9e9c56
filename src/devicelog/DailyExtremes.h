#pragma once
// Daily extremes of TS1, TS2, s1 and s1_B: one row per calendar day of
// cdsMinMax. The import collects them per reading here (a hash on the day,
// not a search of the table for each of a million readings) and writes the
// days into cdsMinMax, which orders them by its index on Data.
#include "MemTable.h"
#include "ReadingCopy.h"

#include <unordered_map>
#include <vector>

namespace gl::devicelog {

class DailyExtremes {
public:
    struct Day {
        double data; // the day (whole days)
        double ts1Min, ts1Max, ts2Min, ts2Max, s1Min, s1Max, s1BMin, s1BMax;
    };

    void clear();
    void add(const ReadingValues &r);
    const std::vector<Day> &days() const { return days_; } // in order of first appearance

    // Appends one row per day to `minMax` (fields by name, as makeMinMaxTable gives them).
    void appendTo(MemTable &minMax) const;

private:
    std::vector<Day> days_;
    std::unordered_map<int64_t, size_t> byDay_;
};

} // namespace gl::devicelog
