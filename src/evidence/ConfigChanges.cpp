#include "ConfigChanges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace gl::evidence {

namespace {
constexpr int kFields = 6;
constexpr int kBlock = 4096;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr int16_t kNoTenths = std::numeric_limits<int16_t>::min(); // storage's tenths lie within +-32767

// Whether every value of the n rows from row0 on, of every field, is null
// or that field's last value, read as the whole tenths storage holds; false
// as well when some value is not held so.
bool quietTenths(const MemTable &t, const std::array<int, kFields> &fields, int row0, int n,
                 const std::array<double, kFields> &last, int16_t *v)
{
    for (int k = 0; k < kFields; ++k) {
        // The last value as storage's tenths, when it is one exactly as
        // readFloats gives tenths; with no value yet any value is news.
        int16_t want = kNoTenths;
        if (!std::isnan(last[size_t(k)])) {
            const double tenths = last[size_t(k)] * 10;
            if (!(std::abs(tenths) <= 32767)) return false;
            want = int16_t(std::lround(tenths));
            if (want / 10.0 != last[size_t(k)]) return false;
        }
        if (!t.readTenths(fields[size_t(k)], row0, n, v, kNoTenths)) return false;
        t.maskMissing(fields[size_t(k)], row0, n, v, kNoTenths);
        int off = 0;
        for (int j = 0; j < n; ++j) off |= int(v[j] != want) & int(v[j] != kNoTenths);
        if (off) return false;
    }
    return true;
}

const QString &compartmentB()
{
    static const QString b = QStringLiteral("02");
    return b;
}
} // namespace

const QStringList &configFields()
{
    static const QStringList names{QStringLiteral("setpoint"),        QStringLiteral("high_temp_lim"),
                                   QStringLiteral("low_temp_lim"),    QStringLiteral("setpoint_B"),
                                   QStringLiteral("high_temp_lim_B"), QStringLiteral("low_temp_lim_B")};
    return names;
}

std::vector<ConfigChange> configChanges(const MemTable &cdsLog, const EvidenceOptions &options)
{
    std::vector<ConfigChange> out;
    const PositionSpan span = readingSpan(cdsLog, options);
    if (span.begin >= span.end) return out;
    std::array<int, kFields> fields{};
    for (int k = 0; k < kFields; ++k) fields[size_t(k)] = cdsLog.fieldByName(configFields()[k]);
    const int data = cdsLog.fieldByName(u"Data"), addressB = cdsLog.fieldByName(u"address_B");

    // The values a block holds, a field at a time; a null or a device null is NaN.
    std::vector<double> values(size_t(kFields) * kBlock);
    std::vector<uint8_t> hasB(kBlock);
    std::vector<int16_t> tenths(kBlock);
    std::array<double, kFields> last;
    last.fill(kNone);
    const std::vector<int32_t> &order = cdsLog.order();
    for (int from = span.begin; from < span.end; from += kBlock) {
        const int n = std::min(span.end - from, kBlock);
        const int32_t *rows = order.data() + from;
        const bool stretch =
            rows[n - 1] - rows[0] == n - 1 &&
            std::adjacent_find(rows, rows + n, [](int32_t x, int32_t y) { return y != x + 1; }) == rows + n;
        // Mostly nothing changes within a block. Values the column store holds
        // as whole tenths (the usual case) are tested as they are stored,
        // against each field's last value, in a loop the compiler makes wide;
        // only a block where something may change is read as doubles, with
        // compartment B's marks.
        if (stretch && quietTenths(cdsLog, fields, rows[0], n, last, tenths.data())) continue;
        for (int k = 0; k < kFields; ++k) {
            double *v = values.data() + size_t(k) * kBlock;
            if (stretch) {
                cdsLog.readFloats(fields[size_t(k)], rows[0], n, v, kNone);
                cdsLog.maskMissing(fields[size_t(k)], rows[0], n, v, kNone);
            } else {
                for (int j = 0; j < n; ++j)
                    v[j] = cdsLog.isMissingAt(rows[j], fields[size_t(k)]) ? kNone
                                                                          : cdsLog.floatAt(rows[j], fields[size_t(k)]);
            }
        }
        if (stretch) {
            cdsLog.readTextEquals(addressB, rows[0], n, compartmentB(), hasB.data());
        } else {
            for (int j = 0; j < n; ++j) cdsLog.readTextEquals(addressB, rows[j], 1, compartmentB(), hasB.data() + j);
        }
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < kFields; ++k) {
                const double v = values[size_t(k) * kBlock + size_t(j)];
                if (std::isnan(v) || (k >= 3 && !hasB[size_t(j)])) continue;
                double &prev = last[size_t(k)];
                if (!std::isnan(prev) && v != prev)
                    out.push_back({cdsLog.floatAt(rows[j], data), configFields()[k], prev, v});
                prev = v;
            }
        }
    }
    return out;
}

ConfigValues configAtStart(const MemTable &cdsLog, const EvidenceOptions &options)
{
    ConfigValues out;
    const PositionSpan span = readingSpan(cdsLog, options);
    std::array<int, kFields> fields{};
    for (int k = 0; k < kFields; ++k) fields[size_t(k)] = cdsLog.fieldByName(configFields()[k]);
    const int addressB = cdsLog.fieldByName(u"address_B");
    // Mostly the first reading holds them all: a walk that stops once each has its value.
    int missing = kFields;
    for (int pos = span.begin; pos < span.end && missing > 0; ++pos) {
        const int row = cdsLog.rowAt(pos);
        uint8_t b = 0;
        cdsLog.readTextEquals(addressB, row, 1, compartmentB(), &b);
        for (int k = 0; k < kFields; ++k) {
            if (out[size_t(k)] || (k >= 3 && !b) || cdsLog.isMissingAt(row, fields[size_t(k)])) continue;
            out[size_t(k)] = cdsLog.floatAt(row, fields[size_t(k)]);
            --missing;
        }
    }
    return out;
}

} // namespace gl::evidence
