#include "DailyExtremes.h"

#include "DateTime.h"

namespace gl::devicelog {

void DailyExtremes::clear()
{
    days_.clear();
    byDay_.clear();
}

void DailyExtremes::add(const ReadingValues &r)
{
    const double day = dt::dateOnly(r.data); // the day the reading's time shows
    const auto [it, fresh] = byDay_.try_emplace(int64_t(day), days_.size());
    if (fresh) {
        days_.push_back({day, r.ts1, r.ts1, r.ts2, r.ts2, r.s1, r.s1, r.s1B, r.s1B});
        return;
    }
    Day &d = days_[it->second];
    // Strictly lower / higher only: an equal value leaves the stored one.
    if (r.ts1 < d.ts1Min) d.ts1Min = r.ts1;
    if (r.ts1 > d.ts1Max) d.ts1Max = r.ts1;
    if (r.ts2 < d.ts2Min) d.ts2Min = r.ts2;
    if (r.ts2 > d.ts2Max) d.ts2Max = r.ts2;
    if (r.s1 < d.s1Min) d.s1Min = r.s1;
    if (r.s1 > d.s1Max) d.s1Max = r.s1;
    if (r.s1B < d.s1BMin) d.s1BMin = r.s1B;
    if (r.s1B > d.s1BMax) d.s1BMax = r.s1B;
}

void DailyExtremes::appendTo(MemTable &minMax) const
{
    static const char *names[] = {"Data",   "TS1_Min", "TS1_Max", "TS2_Min", "TS2_Max",
                                  "S1_Min", "S1_Max",  "S1B_Min", "S1B_Max"};
    int f[9];
    // Looked up once, not per row; names and v must keep the same order.
    for (int i = 0; i < 9; ++i) f[i] = minMax.fieldByName(QString::fromLatin1(names[i]));
    for (const Day &d : days_) {
        minMax.append();
        const double v[9] = {d.data, d.ts1Min, d.ts1Max, d.ts2Min, d.ts2Max, d.s1Min, d.s1Max, d.s1BMin, d.s1BMax};
        for (int i = 0; i < 9; ++i) minMax.setFloat(f[i], v[i]);
        minMax.post();
    }
}

} // namespace gl::devicelog
