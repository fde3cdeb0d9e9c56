#include "ChartTableBuild.h"

#include "DateTime.h"
#include "ViewsSuspended.h"

#include <algorithm>
#include <array>

namespace gl::chart {

namespace {

bool standsIn(const MemTable &log, int row, int f) { return log.isMissingAt(row, f) && !log.isNullAt(row, f); }

// How one field of the chart table is taken from the reading.
enum class Rule {
    Number,  // the value read as a number (null reads 0)
    Integer, // the value read as an integer
    Volts,   // millivolts to whole volts, truncated toward zero
    Marker,  // 1 when the value is 1 or more, otherwise null
};

struct Copy {
    const char *chart;
    const char *log;
    Rule rule;
    bool compartmentB;
};

constexpr std::array<Copy, 29> kCopies = {{
    {"Data", "Data", Rule::Number, false},
    {"S1", "s1", Rule::Number, false},
    {"S2", "s2", Rule::Number, false},
    {"S3", "s3", Rule::Number, false},
    {"assenza_rete", "assenza_rete", Rule::Integer, false},
    {"TS1", "TS1", Rule::Number, false},
    {"TS2", "TS2", Rule::Number, false},
    {"setpoint", "setpoint", Rule::Number, false},
    {"watt", "watt", Rule::Integer, false},
    {"tensione", "tensione", Rule::Integer, false},
    {"rh", "rh_A", Rule::Integer, false},
    {"high_temp_lim", "high_temp_lim", Rule::Number, false},
    {"low_temp_lim", "low_temp_lim", Rule::Number, false},
    {"tensione_batt", "tensione_batt", Rule::Volts, false},
    {"door", "door", Rule::Marker, false},
    {"eventi", "eventi_A", Rule::Marker, false},
    {"S1_B", "s1_B", Rule::Number, true},
    {"S2_B", "s2_B", Rule::Number, true},
    {"S3_B", "s3_B", Rule::Number, true},
    {"setpoint_B", "setpoint_B", Rule::Number, true},
    {"watt_B", "watt_B", Rule::Integer, true},
    {"tensione_B", "tensione_B", Rule::Integer, true}, // an integer kept in a float field
    {"rh_B", "rh_B", Rule::Integer, true},
    {"high_temp_lim_B", "high_temp_lim_B", Rule::Number, true},
    {"low_temp_lim_B", "low_temp_lim_B", Rule::Number, true},
    {"assenza_rete_B", "assenza_rete_B", Rule::Integer, true},
    {"door_B", "door_B", Rule::Marker, true},
    {"eventi_B", "eventi_B", Rule::Marker, true},
    {"eventi_monitor", "eventi_monitor", Rule::Marker, false},
}};

// The copies of one compartment, resolved to field numbers and grouped by
// rule, so the loop over a year of readings runs straight lists and sets
// each row's numbers and integers with one call each.
struct Copies {
    // The integers: the plain ones first, then the volts.
    std::vector<int> numberChart, numberLog, integerChart, integerLog, markerChart, markerLog;
    size_t plainIntegers = 0;
    mutable std::vector<double> numbers;
    mutable std::vector<int32_t> integers;

    void add(Rule rule, int chart, int log)
    {
        switch (rule) {
        case Rule::Number:
            numberChart.push_back(chart);
            numberLog.push_back(log);
            numbers.push_back(0);
            break;
        case Rule::Integer:
            integerChart.insert(integerChart.begin() + qsizetype(plainIntegers), chart);
            integerLog.insert(integerLog.begin() + qsizetype(plainIntegers), log);
            ++plainIntegers;
            integers.push_back(0);
            break;
        case Rule::Volts:
            integerChart.push_back(chart);
            integerLog.push_back(log);
            integers.push_back(0);
            break;
        case Rule::Marker:
            markerChart.push_back(chart);
            markerLog.push_back(log);
            break;
        }
    }
    void copy(const MemTable &log, int row, MemTable &chart) const
    {
        for (size_t k = 0; k < numbers.size(); ++k) numbers[k] = log.floatAt(row, numberLog[k]);
        for (size_t k = 0; k < plainIntegers; ++k) integers[k] = log.intAt(row, integerLog[k]);
        for (size_t k = plainIntegers; k < integers.size(); ++k) integers[k] = log.intAt(row, integerLog[k]) / 1000;
        chart.setFloats(numberChart, numbers);
        chart.setInts(integerChart, integers);
        // A value the device file did not have (kept in the log as 0) is no
        // reading: the chart leaves it null, a break in the line, not a drop to 0.
        for (size_t k = 0; k < numbers.size(); ++k)
            if (standsIn(log, row, numberLog[k])) chart.setNull(numberChart[k]);
        for (size_t k = 0; k < integers.size(); ++k)
            if (standsIn(log, row, integerLog[k])) chart.setNull(integerChart[k]);
        for (size_t k = 0; k < markerLog.size(); ++k)
            if (log.intAt(row, markerLog[k]) >= 1) chart.setInt(markerChart[k], 1); // otherwise stays null
    }

    // The same for `n` log rows from storage row `logFirst`, into the new
    // chart rows from `chartFirst` (all null), a column at a time; with
    // `only`, rows whose only[k] is 0 stay null.
    void copyStretch(const MemTable &log, int logFirst, int n, const uint8_t *only, ColumnStore &chart,
                     int chartFirst) const
    {
        std::vector<double> d(static_cast<size_t>(n));
        std::vector<int32_t> v(static_cast<size_t>(n)), standIn(static_cast<size_t>(n));
        std::vector<uint8_t> take(static_cast<size_t>(n));
        const auto allowed = [&](int k) { return !only || only[k]; };
        for (size_t c = 0; c < numberLog.size(); ++c) {
            log.readFloats(numberLog[c], logFirst, n, d.data(), 0.0);
            std::fill(standIn.begin(), standIn.end(), 0);
            log.maskMissing(numberLog[c], logFirst, n, standIn.data(), 1);
            for (int k = 0; k < n; ++k) take[size_t(k)] = allowed(k) && !standIn[size_t(k)];
            chart.setFloatColumn(numberChart[c], chartFirst, n, d.data(), 1, take.data());
        }
        for (size_t c = 0; c < integerLog.size(); ++c) {
            log.readInts(integerLog[c], logFirst, n, v.data(), 0);
            if (c >= plainIntegers)
                for (int32_t &x : v) x /= 1000;
            std::fill(standIn.begin(), standIn.end(), 0);
            log.maskMissing(integerLog[c], logFirst, n, standIn.data(), 1);
            for (int k = 0; k < n; ++k) take[size_t(k)] = allowed(k) && !standIn[size_t(k)];
            chart.setIntColumn(integerChart[c], chartFirst, n, v.data(), 1, take.data());
        }
        const std::vector<int32_t> one(static_cast<size_t>(n), 1);
        for (size_t c = 0; c < markerLog.size(); ++c) {
            log.readInts(markerLog[c], logFirst, n, v.data(), 0);
            for (int k = 0; k < n; ++k) take[size_t(k)] = allowed(k) && v[size_t(k)] >= 1;
            chart.setIntColumn(markerChart[c], chartFirst, n, one.data(), 1, take.data());
        }
    }
};

} // namespace

QStringList chartTitleLines(const QString &productCode, double startDate, double endDate)
{
    return {productCode, dt::formatDmySlash(startDate) + QStringLiteral(" - ") + dt::formatDmySlash(endDate)};
}

ChartRowsStart chartRowsStart(MemTable &log, double startDate, double endDate)
{
    ChartRowsStart start;
    start.bound = endDate + 1.0; // 24 hours after the end date, taken inclusive
    const int fData = log.fieldByName(u"Data");
    const QStringList byDate{QStringLiteral("Data"), QStringLiteral("Ora")};
    if (log.indexFields() == std::vector<int>{fData, log.fieldByName(u"Ora")}) {
        // In that order already (as an import leaves it): the first position
        // on or after the start as findNearest finds it (a null date reads 0
        // and sorts first), without moving the cursor, so the log's views
        // redraw only once the cursor is placed after the copy.
        log.setIndex(byDate, QStringLiteral("cdsLogIndex_DataOra")); // the name alone
        const std::vector<int32_t> &order = log.order();
        const auto it = std::partition_point(order.begin(), order.end(),
                                             [&](int32_t row) { return log.floatAt(row, fData) < startDate; });
        start.firstPos = it == order.end() ? -1 : int(it - order.begin());
        return start;
    }
    ViewsSuspended suspended{&log};
    log.first();
    log.setIndex(byDate, QStringLiteral("cdsLogIndex_DataOra"));
    log.findNearest({startDate});
    start.firstPos = log.eof() ? -1 : log.recNo(); // none on or after the start date
    (void)log.order();                             // sorted here: the copy only reads
    return start;
}

std::optional<int> copyChartRows(const MemTable &log, const ChartRowsStart &start, MemTable &chart,
                                 const WorkProgress &progress)
{
    Copies always, compartmentBOnly;
    for (const Copy &c : kCopies)
        (c.compartmentB ? compartmentBOnly : always)
            .add(c.rule, chart.fieldByName(QString::fromLatin1(c.chart)), log.fieldByName(QString::fromLatin1(c.log)));
    const int fData = log.fieldByName(u"Data");
    const int fAddressB = log.fieldByName(u"address_B");
    const QString compartmentB = QStringLiteral("02");

    ViewsSuspended suspended{&chart};
    chart.empty();
    const std::vector<int32_t> &order = log.order();
    const int count = int(order.size());
    if (progress.stopped()) return std::nullopt;
    if (start.firstPos < 0) return count;
    progress.maximum(count - start.firstPos);
    // Walk the index positions directly: the same rows, without a cursor
    // move per reading; where a stretch of positions is a stretch of storage
    // rows (as an import leaves the log), a column at a time.
    constexpr int kStretch = 4096;
    std::vector<double> dates(kStretch);
    std::vector<uint8_t> hasB(kStretch);
    int pos = start.firstPos;
    while (pos < count) {
        if (progress.stopped()) return std::nullopt;
        progress.position(pos - start.firstPos);
        int n = std::min(kStretch, count - pos);
        const int first = order[size_t(pos)];
        bool straight = true;
        for (int k = 1; k < n && straight; ++k) straight = order[size_t(pos + k)] == first + k;
        if (!straight) {
            const int end = pos + n;
            for (; pos < end; ++pos) {
                const int row = order[size_t(pos)];
                if (log.floatAt(row, fData) > start.bound) return pos;
                const bool b = !log.isNullAt(row, fAddressB) && log.textAt(row, fAddressB) == compartmentB;
                chart.append();
                always.copy(log, row, chart);
                if (b) compartmentBOnly.copy(log, row, chart); // otherwise they stay null
                chart.post();
            }
            continue;
        }
        log.readFloats(fData, first, n, dates.data(), 0.0);
        int within = 0;
        while (within < n && !(dates[size_t(within)] > start.bound)) ++within;
        if (within > 0) {
            log.readTextEquals(fAddressB, first, within, compartmentB, hasB.data());
            chart.appendRows(within, [&](ColumnStore &store, int chartFirst) {
                always.copyStretch(log, first, within, nullptr, store, chartFirst);
                compartmentBOnly.copyStretch(log, first, within, hasB.data(), store, chartFirst);
            });
        }
        pos += within;
        if (within < n) break; // past the bound
    }
    return pos;
}

void placeLogAfterChartRows(MemTable &log, int endPos)
{
    if (endPos < log.recordCount()) {
        log.moveTo(endPos); // the first reading after the bound
    } else {
        log.last(); // ran off the end: on the last reading, at the end (eof)
    }
}

void buildChartTable(MemTable &log, MemTable &chart, double startDate, double endDate)
{
    ViewsSuspended suspended{&log, &chart}; // the log's views resume first
    const ChartRowsStart start = chartRowsStart(log, startDate, endDate);
    placeLogAfterChartRows(log, *copyChartRows(log, start, chart));
}
} // namespace gl::chart
