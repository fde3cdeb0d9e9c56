#include "ColumnStore.h"

#include "DateTime.h"
#include "Errors.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace gl {

namespace {
constexpr int kChunkBits = 16;
constexpr int kChunk = 1 << kChunkBits;
constexpr int kChunkMask = kChunk - 1;
constexpr int kFirstCap = 64; // a chunk starts small and doubles: small tables stay small

// Up to 64K values of one column with their null bits. Integer values (and
// text codes) take 1, 2 or 4 bytes each, widened when a value needs it.
// Floating values take 2 bytes while every value of the chunk is a whole
// number of tenths within +-3276.7 (temperatures, set points, limits as
// controllers write them), read back bit for bit; the first value that is
// not turns the chunk into hundredths, into 4-byte whole seconds from the
// start of a day (the time of each reading) or into plain 8-byte doubles,
// whichever holds every value exactly. Every slot past the
// store's last row is null (whole null words are set when the chunk grows),
// so a new row needs no work per column. The values of null slots are never
// read, so new storage is not cleared; `used` (the chunk's slots up to the
// store's last row) bounds what a widening converts. A full chunk none of
// whose values is null may give its null bits back (see settleNulls) and
// takes them again, all clear, at its first null.
struct Chunk {
    int cap = 0;
    uint8_t width = 1;
    bool floating = false;
    bool hundredths = false; // the 2-byte values are hundredths, not tenths
    int32_t baseDay = 0;     // of 4-byte floating values: seconds from this day's start
    int16_t lastTenths = 0;  // the 2-byte value whose bits are lastBits (starts as 0.0)
    uint64_t lastBits = 0;
    std::unique_ptr<uint8_t[]> data;
    std::unique_ptr<uint64_t[]> nulls; // none: no slot is null (a full chunk only)
    // Bits of the values that stand in for a value the source lacked (see
    // ColumnStore::setMissing); none until the first such value.
    std::unique_ptr<uint64_t[]> missing;

    explicit Chunk(bool isFloat) : width(isFloat ? 2 : 1), floating(isFloat) {}

    // `firstCap`: the size a new chunk starts with.
    void grow(int need, int firstCap)
    {
        if (need <= cap) return;
        int nc = cap ? cap : firstCap;
        while (nc < need) nc *= 2;
        nc = std::min(nc, kChunk);
        std::unique_ptr<uint8_t[]> nd(new uint8_t[size_t(nc) * width]);
        std::unique_ptr<uint64_t[]> nn(new uint64_t[size_t(nc) / 64]);
        if (cap) {
            std::memcpy(nd.get(), data.get(), size_t(cap) * width);
            if (nulls) std::memcpy(nn.get(), nulls.get(), size_t(cap) / 8);
            else std::fill(nn.get(), nn.get() + cap / 64, uint64_t(0));
        }
        std::fill(nn.get() + cap / 64, nn.get() + nc / 64, ~uint64_t(0));
        if (missing) {
            std::unique_ptr<uint64_t[]> nm(new uint64_t[size_t(nc) / 64]());
            std::memcpy(nm.get(), missing.get(), size_t(cap) / 8);
            missing = std::move(nm);
        }
        data = std::move(nd);
        nulls = std::move(nn);
        cap = nc;
    }
    bool isNull(int i) const { return nulls && ((nulls[size_t(i) >> 6] >> (i & 63)) & 1u); }
    // A new value, or a null, replaces a stand-in with it.
    void setNull(int i, bool n)
    {
        const uint64_t bit = uint64_t(1) << (i & 63);
        if (n && !nulls) [[unlikely]]
            nulls.reset(new uint64_t[size_t(cap) / 64]());
        if (nulls) {
            uint64_t &w = nulls[size_t(i) >> 6];
            w = n ? (w | bit) : (w & ~bit);
        }
        if (missing) [[unlikely]]
            missing[size_t(i) >> 6] &= ~bit;
    }
    void clearNull(int i)
    {
        const uint64_t bit = uint64_t(1) << (i & 63);
        if (nulls) [[likely]]
            nulls[size_t(i) >> 6] &= ~bit;
        if (missing) [[unlikely]]
            missing[size_t(i) >> 6] &= ~bit;
    }
    // Gives the null bits back when the chunk is full and no slot is null.
    void dropNullsIfNone()
    {
        if (!nulls || cap != kChunk) return;
        for (int w = 0; w < kChunk / 64; ++w)
            if (nulls[size_t(w)]) return;
        nulls.reset();
    }
    bool isMissing(int i) const { return isNull(i) || (missing && ((missing[size_t(i) >> 6] >> (i & 63)) & 1u)); }
    void setMissing(int i)
    {
        if (!missing) missing.reset(new uint64_t[size_t(cap) / 64]());
        missing[size_t(i) >> 6] |= uint64_t(1) << (i & 63);
    }
    int32_t getInt(int i) const
    {
        switch (width) {
        case 1:
            return int8_t(data[size_t(i)]);
        case 2: {
            int16_t v;
            std::memcpy(&v, data.get() + size_t(i) * 2, 2);
            return v;
        }
        default: {
            int32_t v;
            std::memcpy(&v, data.get() + size_t(i) * 4, 4);
            return v;
        }
        }
    }
    void widen(uint8_t w, int used)
    {
        std::unique_ptr<uint8_t[]> nd(new uint8_t[size_t(cap) * w]);
        for (int i = 0; i < used; ++i) {
            const int32_t v = getInt(i);
            if (w == 2) {
                const int16_t s = int16_t(v);
                std::memcpy(nd.get() + size_t(i) * 2, &s, 2);
            } else std::memcpy(nd.get() + size_t(i) * 4, &v, 4);
        }
        data = std::move(nd);
        width = w;
    }
    // Stores the value when it fits the present width (the usual case, one
    // test); false when the chunk must widen first.
    bool trySetInt(int i, int32_t v)
    {
        switch (width) {
        case 1:
            if (v != int8_t(v)) return false;
            data[size_t(i)] = uint8_t(int8_t(v));
            return true;
        case 2:
            if (v != int16_t(v)) return false;
            {
                const int16_t s = int16_t(v);
                std::memcpy(data.get() + size_t(i) * 2, &s, 2);
            }
            return true;
        default:
            std::memcpy(data.get() + size_t(i) * 4, &v, 4);
            return true;
        }
    }
    void setInt(int i, int32_t v, int used)
    {
        if (!trySetInt(i, v)) {
            widen(v == int16_t(v) ? 2 : 4, used);
            trySetInt(i, v);
        }
    }
    static bool asTenths(double v, int16_t *out) { return ColumnStore::asTenths(v, out); }
    // `v` as whole hundredths when h / 100.0 gives back exactly `v` (within +-327.67).
    static bool asHundredths(double v, int16_t *out)
    {
        if (!(std::fabs(v) <= 327.67) || (v == 0.0 && std::signbit(v))) return false;
        const int h = int(v * 100.0 + (v < 0 ? -0.5 : 0.5));
        if (h / 100.0 != v) return false;
        *out = int16_t(h);
        return true;
    }
    // A date-time as whole seconds from the start of `day0`, when the day and
    // the seconds give back exactly `v` (as a device's time text reads) and
    // the seconds fit 32 bits.
    static bool asSeconds(double v, int32_t day0, int32_t *out)
    {
        if (!(std::fabs(v) < 1e7) || (v == 0.0 && std::signbit(v))) return false;
        const double day = std::floor(v);
        const long long ms = std::llround((v - day) * 86400000.0);
        if (ms % 1000 != 0 || ms >= 86400000) return false;
        const long long sec = (static_cast<long long>(day) - day0) * 86400 + ms / 1000;
        if (sec != int32_t(sec) || secondsAsReal(int32_t(sec), day0) != v) return false;
        *out = int32_t(sec);
        return true;
    }
    static double secondsAsReal(int32_t sec, int32_t day0)
    {
        const int64_t days = sec >= 0 ? sec / 86400 : -((-(int64_t(sec) + 1)) / 86400) - 1;
        const int64_t ofDay = sec - days * 86400;
        return double(day0 + days) + double(ofDay) * 1000.0 / 86400000.0;
    }
    double getReal(int i) const
    {
        if (width == 4) {
            int32_t sec;
            std::memcpy(&sec, data.get() + size_t(i) * 4, 4);
            return secondsAsReal(sec, baseDay);
        }
        if (width == 2) {
            int16_t t;
            std::memcpy(&t, data.get() + size_t(i) * 2, 2);
            return t / (hundredths ? 100.0 : 10.0);
        }
        double v;
        std::memcpy(&v, data.get() + size_t(i) * 8, 8);
        return v;
    }
    // Stores the value when the chunk can hold it as it is; false when it
    // must turn into doubles first.
    bool trySetReal(int i, double v)
    {
        if (width == 8) {
            std::memcpy(data.get() + size_t(i) * 8, &v, 8);
            return true;
        }
        if (width == 4) {
            int32_t sec;
            if (!asSeconds(v, baseDay, &sec)) return false;
            std::memcpy(data.get() + size_t(i) * 4, &sec, 4);
            return true;
        }
        // Set points and limits repeat row after row: the last value's
        // tenths are kept to skip the exactness test for a repeat.
        int16_t t = lastTenths;
        if (std::bit_cast<uint64_t>(v) != lastBits) {
            if (!(hundredths ? asHundredths(v, &t) : asTenths(v, &t))) return false;
            lastBits = std::bit_cast<uint64_t>(v);
            lastTenths = t;
        }
        std::memcpy(data.get() + size_t(i) * 2, &t, 2);
        return true;
    }
    void setReal(int i, double v, int used)
    {
        if (!trySetReal(i, v)) {
            // Readings with two decimals (run times, probes) still take 2
            // bytes while they stay within +-327.67; anything else, 8.
            // Date-times in whole seconds (as device logs write them), 4.
            int16_t h = 0;
            if (!(width == 2 && !hundredths && asHundredths(v, &h) && toHundredths(used)) &&
                !(width == 2 && toSeconds(v, used)))
                toDoubles(used);
            trySetReal(i, v);
        }
    }
    // Tenths as hundredths, the same values (t / 10.0 and 10t / 100.0 are
    // the same number, rounded once); false, with nothing changed, when a
    // value does not fit.
    bool toHundredths(int used)
    {
        for (int i = 0; i < used; ++i) {
            if (isNull(i)) continue;
            int16_t t;
            std::memcpy(&t, data.get() + size_t(i) * 2, 2);
            if (t > 3276 || t < -3276) return false;
        }
        for (int i = 0; i < used; ++i) {
            int16_t t;
            std::memcpy(&t, data.get() + size_t(i) * 2, 2);
            t = int16_t(uint16_t(uint16_t(t) * 10u)); // a null slot's value is never read
            std::memcpy(data.get() + size_t(i) * 2, &t, 2);
        }
        hundredths = true;
        lastBits = 0; // 0.0, which is 0 in either
        lastTenths = 0;
        return true;
    }
    // The 2-byte values as seconds from the start of `v`'s day, when they
    // and `v` all are whole seconds; false, with nothing changed, when not.
    bool toSeconds(double v, int used)
    {
        if (!(std::fabs(v) < 1e7)) return false;
        const auto day0 = int32_t(std::floor(v));
        int32_t sec;
        if (!asSeconds(v, day0, &sec)) return false;
        std::unique_ptr<uint8_t[]> nd(new uint8_t[size_t(cap) * 4]);
        for (int i = 0; i < used; ++i) {
            if (isNull(i)) continue; // a null slot's value is never read
            if (!asSeconds(getReal(i), day0, &sec)) return false;
            std::memcpy(nd.get() + size_t(i) * 4, &sec, 4);
        }
        data = std::move(nd);
        width = 4;
        baseDay = day0;
        return true;
    }
    void toDoubles(int used)
    {
        std::unique_ptr<uint8_t[]> nd(new uint8_t[size_t(cap) * 8]);
        for (int i = 0; i < used; ++i) {
            const double v = getReal(i);
            std::memcpy(nd.get() + size_t(i) * 8, &v, 8);
        }
        data = std::move(nd);
        width = 8;
    }
    size_t bytes() const { return size_t(cap) * width + size_t(cap) / 8 * ((nulls ? 1 : 0) + (missing ? 1 : 0)); }
};

// Float to the 32-bit contract without undefined behaviour: truncated toward
// zero, saturated at the ends, NaN as 0.
int32_t toInt32(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(std::trunc(v));
}

// A key or search value as the number a numeric column compares with;
// nullopt when the value is no number (text that does not parse, for example).
std::optional<double> numberOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return dt::fromDate(v.toDate());
    case QMetaType::QDateTime:
        return dt::fromDateTime(v.toDateTime());
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok) return d;
        if (auto iso = dt::parseIso(v.toString().trimmed())) return *iso;
        return std::nullopt;
    }
    default: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    }
}
} // namespace

struct ColumnStore::Column {
    FieldType type = FieldType::Integer;
    int size = 0;
    QString name; // for the error about a value that does not fit
    std::vector<Chunk> chunks;
    QStringList dict; // text values by code
    QHash<QString, int32_t> dictIndex;

    bool usesInts() const { return type == FieldType::Integer || type == FieldType::Text; }
    bool isFloating() const
    {
        return type == FieldType::Float || type == FieldType::Currency || type == FieldType::DateTime;
    }

    // A number into the row's slot `i` of chunk `ch` (see the setters).
    void putInt(Chunk &ch, int i, int32_t v, int used);
    void putFloat(Chunk &ch, int i, double v, int used);
    // What the setters' short paths leave over: a conversion, a text code
    // or a wider chunk (or doubles instead of tenths). Out of line, so the short paths need no stack frame.
    Q_NEVER_INLINE void setIntSlow(Chunk &ch, int i, int32_t v, int used)
    {
        used = std::min(used, kChunk);
        if (type == FieldType::Integer) ch.setInt(i, v, used);
        else if (type == FieldType::Text) ch.setInt(i, codeOfNumber(v), used);
        else ch.setReal(i, double(v), used);
        ch.clearNull(i);
    }
    Q_NEVER_INLINE void setFloatSlow(Chunk &ch, int i, double v, int used)
    {
        used = std::min(used, kChunk);
        switch (type) {
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::DateTime:
            ch.setReal(i, v, used);
            break;
        case FieldType::Date:
            ch.setReal(i, std::floor(v), used);
            break;
        case FieldType::Integer:
            ch.setInt(i, toInt32(v), used);
            break;
        case FieldType::Text:
            ch.setInt(i, codeOfNumber(v), used);
            break;
        }
        ch.clearNull(i);
    }

    void clear()
    {
        chunks.clear();
        chunks.shrink_to_fit();
        dict.clear();
        dictIndex.clear();
    }
    // Room for storage row `row`; returns the rows its chunk now holds.
    // New slots are null already.
    int makeRoom(int row)
    {
        const size_t c = size_t(row >> kChunkBits);
        while (chunks.size() <= c) chunks.emplace_back(!usesInts());
        Chunk &ch = chunks[c];
        // Only the first chunk starts small: a table that fills it is a big
        // one, and its further chunks are taken whole rather than copied up.
        ch.grow((row & kChunkMask) + 1, c == 0 ? kFirstCap : kChunk);
        return ch.cap;
    }
    const Chunk &at(int row) const { return chunks[size_t(row >> kChunkBits)]; }
    Chunk &at(int row) { return chunks[size_t(row >> kChunkBits)]; }
    bool isNull(int row) const { return at(row).isNull(row & kChunkMask); }
    void setNullBit(int row, bool n) { at(row).setNull(row & kChunkMask, n); }
    int32_t getInt(int row) const { return at(row).getInt(row & kChunkMask); }
    // `rows`: the store's rows.
    void setInt(int row, int32_t v, int rows)
    {
        at(row).setInt(row & kChunkMask, v, std::min(rows - (row & ~kChunkMask), kChunk));
    }
    double getReal(int row) const { return at(row).getReal(row & kChunkMask); }
    void setReal(int row, double v, int rows)
    {
        at(row).setReal(row & kChunkMask, v, std::min(rows - (row & ~kChunkMask), kChunk));
    }
    const QString &text(int row) const { return dict[getInt(row)]; }
    // A number kept in a text field, in its plain text, cut to the field's size.
    // Kept out of line: the setters' usual paths then need no stack frame.
    Q_NEVER_INLINE int32_t codeOfNumber(int32_t v) { return code(cut(QString::number(v))); }
    Q_NEVER_INLINE int32_t codeOfNumber(double v) { return code(cut(QString::number(v, 'g', 15))); }
    QString cut(const QString &v) const { return size > 0 && v.size() > size ? v.left(size) : v; }
    int32_t code(const QString &s)
    {
        auto it = dictIndex.constFind(s);
        if (it != dictIndex.constEnd()) return it.value();
        const int32_t c = int32_t(dict.size());
        dict.append(s);
        dictIndex.insert(s, c);
        return c;
    }
    size_t bytes() const
    {
        size_t b = chunks.capacity() * sizeof(Chunk);
        for (const auto &c : chunks) b += c.bytes();
        for (const auto &s : dict) b += size_t(s.size()) * 2 + 48;
        return b;
    }
};

// The setters run once per field of every row a load or a build writes:
// the usual case (a number into a field of its kind that fits) is a store
// and a null bit; anything else goes the slow way. `used` is the chunk's
// slots up to the store's last row.
inline void ColumnStore::Column::putInt(Chunk &ch, int i, int32_t v, int used)
{
    if (type == FieldType::Integer ? ch.trySetInt(i, v) : isFloating() && ch.trySetReal(i, double(v))) [[likely]]
        ch.clearNull(i);
    else setIntSlow(ch, i, v, used);
}

inline void ColumnStore::Column::putFloat(Chunk &ch, int i, double v, int used)
{
    if (isFloating() && ch.trySetReal(i, v)) [[likely]]
        ch.clearNull(i);
    else setFloatSlow(ch, i, v, used);
}

ColumnStore::ColumnStore(std::span<const FieldDef> fields)
{
    cols_.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        cols_[i].type = fields[i].type;
        cols_[i].size = fields[i].size;
        cols_[i].name = fields[i].name;
    }
}

ColumnStore::~ColumnStore() = default;
ColumnStore::ColumnStore(ColumnStore &&) noexcept = default;
ColumnStore &ColumnStore::operator=(ColumnStore &&) noexcept = default;

int ColumnStore::columnCount() const { return int(cols_.size()); }

// ---- rows ----

void ColumnStore::makeRoom(int row)
{
    int cap = kChunk;
    for (auto &c : cols_) cap = c.makeRoom(row);
    room_ = (row & ~kChunkMask) + cap;
}

int ColumnStore::appendRow()
{
    const int row = rows_++;
    if (row >= room_) makeRoom(row); // otherwise its slots are there, and null
    return row;
}

void ColumnStore::settleNulls()
{
    const size_t full = size_t(rows_ >> kChunkBits);
    for (; settled_ < full; ++settled_)
        for (auto &c : cols_)
            if (settled_ < c.chunks.size()) c.chunks[settled_].dropNullsIfNone();
}

void ColumnStore::removeLastRow()
{
    if (rows_ == 0) return;
    --rows_;
    settled_ = std::min(settled_, size_t(rows_ >> kChunkBits)); // its chunk is no longer full
    for (auto &c : cols_) c.setNullBit(rows_, true);
}

void ColumnStore::removeRowsFrom(int row)
{
    while (rows_ > std::max(row, 0)) removeLastRow();
}

void ColumnStore::clear()
{
    for (auto &c : cols_) c.clear();
    rows_ = 0;
    room_ = 0;
    settled_ = 0;
}

// ---- writing ----

void ColumnStore::setInt(int row, int f, int32_t v)
{
    Q_ASSERT(row >= 0 && row < rows_);
    Column &c = cols_[size_t(f)];
    c.putInt(c.at(row), row & kChunkMask, v, rows_ - (row & ~kChunkMask));
}

void ColumnStore::setFloat(int row, int f, double v)
{
    Q_ASSERT(row >= 0 && row < rows_);
    Column &c = cols_[size_t(f)];
    c.putFloat(c.at(row), row & kChunkMask, v, rows_ - (row & ~kChunkMask));
}

namespace {
// One row's slot in each listed column, the chunk and the slot worked out once.
template <typename Column, typename T, typename Put>
void putSeveral(std::vector<Column> &cols, int row, int rows, std::span<const int> fields, std::span<const T> values,
                Put put)
{
    Q_ASSERT(fields.size() == values.size());
    Q_ASSERT(row >= 0 && row < rows);
    const size_t chunk = size_t(row >> kChunkBits);
    const int i = row & kChunkMask;
    const int used = rows - (row & ~kChunkMask);
    const size_t n = std::min(fields.size(), values.size());
    for (size_t k = 0; k < n; ++k) {
        Column &c = cols[size_t(fields[k])];
        put(c, c.chunks[chunk], i, values[k], used);
    }
}
} // namespace

void ColumnStore::setFloats(int row, std::span<const int> fields, std::span<const double> values)
{
    putSeveral(cols_, row, rows_, fields, values,
               [](Column &c, Chunk &ch, int i, double v, int used) { c.putFloat(ch, i, v, used); });
}

void ColumnStore::setInts(int row, std::span<const int> fields, std::span<const int32_t> values)
{
    putSeveral(cols_, row, rows_, fields, values,
               [](Column &c, Chunk &ch, int i, int32_t v, int used) { c.putInt(ch, i, v, used); });
}

namespace {
// One field of a run of rows, the k-th value at values[k * stride].
template <typename Column, typename T, typename Put>
void putColumn(Column &c, int firstRow, int count, int rows, const T *values, size_t stride, const uint8_t *only,
               Put put)
{
    Q_ASSERT(firstRow >= 0 && firstRow + count <= rows);
    for (int k = 0; k < count; ++k) {
        if (only && !only[k]) continue;
        const int row = firstRow + k;
        put(c, c.at(row), row & kChunkMask, values[size_t(k) * stride], rows - (row & ~kChunkMask));
    }
}
} // namespace

void ColumnStore::setIntColumn(int f, int firstRow, int count, const int32_t *values, size_t stride,
                               const uint8_t *only)
{
    putColumn(cols_[size_t(f)], firstRow, count, rows_, values, stride, only,
              [](Column &c, Chunk &ch, int i, int32_t v, int used) { c.putInt(ch, i, v, used); });
}

void ColumnStore::setFloatColumn(int f, int firstRow, int count, const double *values, size_t stride,
                                 const uint8_t *only)
{
    putColumn(cols_[size_t(f)], firstRow, count, rows_, values, stride, only,
              [](Column &c, Chunk &ch, int i, double v, int used) { c.putFloat(ch, i, v, used); });
}

void ColumnStore::setTextColumn(int f, int firstRow, int count, const int32_t *indexes, size_t stride,
                                std::span<const QString> texts)
{
    Q_ASSERT(firstRow >= 0 && firstRow + count <= rows_);
    Column &c = cols_[size_t(f)];
    if (c.type != FieldType::Text) {
        for (int k = 0; k < count; ++k) setText(firstRow + k, f, texts[size_t(indexes[size_t(k) * stride])]);
        return;
    }
    // Each text looked up in the column's dictionary once, not once a row.
    std::vector<int32_t> codes(texts.size(), -1);
    for (int k = 0; k < count; ++k) {
        const int row = firstRow + k;
        int32_t &code = codes[size_t(indexes[size_t(k) * stride])];
        if (code < 0) code = c.code(c.cut(texts[size_t(indexes[size_t(k) * stride])]));
        c.setInt(row, code, rows_);
        c.setNullBit(row, false);
    }
}

void ColumnStore::setText(int row, int f, const QString &v)
{
    Q_ASSERT(row >= 0 && row < rows_);
    Column &c = cols_[size_t(f)];
    if (c.type == FieldType::Text) {
        c.setInt(row, c.code(c.cut(v)), rows_);
    } else {
        const auto d = numberOf(QVariant(v));
        if (!d) throw UserError(QStringLiteral("'%1' is not a valid value for field '%2'").arg(v, c.name));
        if (c.type == FieldType::Integer) c.setInt(row, toInt32(*d), rows_);
        else c.setReal(row, c.type == FieldType::Date ? std::floor(*d) : *d, rows_);
    }
    c.setNullBit(row, false);
}

void ColumnStore::setNull(int row, int f)
{
    Q_ASSERT(row >= 0 && row < rows_);
    cols_[size_t(f)].setNullBit(row, true);
}

void ColumnStore::setValue(int row, int f, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return setNull(row, f);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool: {
        const qlonglong n = v.toLongLong();
        if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
            return setInt(row, f, int32_t(n));
        return setFloat(row, f, double(n));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return setFloat(row, f, v.toDouble());
    case QMetaType::QDate:
        return setFloat(row, f, dt::fromDate(v.toDate()));
    case QMetaType::QDateTime:
        return setFloat(row, f, dt::fromDateTime(v.toDateTime()));
    default:
        return setText(row, f, v.toString());
    }
}

bool ColumnStore::asTenths(double v, int16_t *out)
{
    if (!(std::fabs(v) <= 3276.7) || (v == 0.0 && std::signbit(v))) return false;
    // Rounded by hand rather than by a library call: any near miss
    // fails the exact test below and the value goes to doubles.
    const int t = int(v * 10.0 + (v < 0 ? -0.5 : 0.5));
    if (t / 10.0 != v) return false;
    *out = int16_t(t);
    return true;
}

// ---- reading ----

bool ColumnStore::isNull(int row, int f) const { return cols_[size_t(f)].isNull(row); }

int32_t ColumnStore::intAt(int row, int f) const
{
    const Column &c = cols_[size_t(f)];
    if (c.isNull(row)) return 0;
    switch (c.type) {
    case FieldType::Integer:
        return c.getInt(row);
    case FieldType::Text:
        return c.text(row).toInt();
    default:
        return toInt32(c.getReal(row));
    }
}

double ColumnStore::floatAt(int row, int f) const
{
    const Column &c = cols_[size_t(f)];
    if (c.isNull(row)) return 0.0;
    switch (c.type) {
    case FieldType::Integer:
        return c.getInt(row);
    case FieldType::Text:
        return c.text(row).toDouble();
    default:
        return c.getReal(row);
    }
}

QString ColumnStore::textAt(int row, int f) const
{
    const Column &c = cols_[size_t(f)];
    if (c.isNull(row)) return {};
    switch (c.type) {
    case FieldType::Text:
        return c.text(row);
    case FieldType::Integer:
        return QString::number(c.getInt(row));
    default:
        return QString::number(c.getReal(row), 'g', 15);
    }
}

QVariant ColumnStore::valueAt(int row, int f) const
{
    const Column &c = cols_[size_t(f)];
    if (c.isNull(row)) return {};
    switch (c.type) {
    case FieldType::Text:
        return c.text(row);
    case FieldType::Integer:
        return c.getInt(row);
    default:
        return c.getReal(row);
    }
}

// ---- comparing ----

static int cmpNum(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

bool ColumnStore::rowLess(std::span<const int> fields, int a, int b) const
{
    for (int f : fields) {
        const Column &c = cols_[size_t(f)];
        const bool na = c.isNull(a), nb = c.isNull(b);
        if (na || nb) {
            if (na != nb) return na; // nulls first
            continue;
        }
        int r;
        if (c.type == FieldType::Integer) r = cmpNum(c.getInt(a), c.getInt(b));
        else if (c.type == FieldType::Text) r = c.text(a).compare(c.text(b));
        else r = cmpNum(c.getReal(a), c.getReal(b));
        if (r) return r < 0;
    }
    return false;
}

void ColumnStore::sortRows(std::span<int32_t> rows, std::span<const int> fields) const
{
    std::stable_sort(rows.begin(), rows.end(), [this, &fields](int32_t a, int32_t b) { return rowLess(fields, a, b); });
}

int ColumnStore::compareKey(int f, const QVariant &key, int row) const
{
    const Column &c = cols_[size_t(f)];
    const bool nk = key.isNull() || !key.isValid(), nr = c.isNull(row);
    if (nk || nr) return nk == nr ? 0 : (nk ? -1 : 1); // nulls first
    if (c.type == FieldType::Text) return key.toString().compare(c.text(row));
    const auto d = numberOf(key);
    if (!d) return 1;
    return cmpNum(*d, c.type == FieldType::Integer ? double(c.getInt(row)) : c.getReal(row));
}

qsizetype ColumnStore::find(int f, const QVariant &v, std::span<const int32_t> rows) const
{
    const Column &c = cols_[size_t(f)];
    const bool wantNull = v.isNull() || !v.isValid();
    std::optional<double> num;
    QString text;
    if (!wantNull) {
        if (c.type == FieldType::Text) text = v.toString();
        else if (!(num = numberOf(v))) return -1; // no number can equal it
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        const int32_t row = rows[k];
        bool hit;
        if (c.isNull(row)) hit = wantNull;
        else if (wantNull) hit = false;
        else if (c.type == FieldType::Text) hit = c.text(row) == text;
        else if (c.type == FieldType::Integer) hit = double(c.getInt(row)) == *num;
        else hit = c.getReal(row) == *num;
        if (hit) return qsizetype(k);
    }
    return -1;
}

namespace {
// Calls `run(chunk, first, k, m)` for each stretch of storage rows
// firstRow + k .. firstRow + k + m that lies in one chunk (first: the slot of
// its first row), and `one(k)` for a row past the storage.
template <class Run, class One>
void forEachStretch(const std::vector<Chunk> &chunks, int firstRow, int count, Run run, One one)
{
    for (int k = 0; k < count;) {
        const int row = firstRow + k;
        const size_t c = size_t(row >> kChunkBits);
        const int first = row & kChunkMask;
        if (c >= chunks.size() || first >= chunks[c].cap) {
            one(k++);
            continue;
        }
        const int m = std::min(count - k, chunks[c].cap - first);
        run(chunks[c], first, k, m);
        k += m;
    }
}

// t / Scale for every 16-bit t, by its bit pattern (uint16_t(t)).
template <int Scale>
const double *scaledAsDoubles()
{
    static const std::vector<double> values = [] {
        std::vector<double> v(65536);
        for (size_t i = 0; i < v.size(); ++i) v[i] = int16_t(uint16_t(i)) / double(Scale);
        return v;
    }();
    return values.data();
}

// f(j, value) for the integer slots first .. first + m of the chunk, a loop
// per width, so the width is not looked at per value.
template <class F>
void forEachInt(const Chunk &ch, int first, int m, F f)
{
    const uint8_t *p = ch.data.get() + size_t(first) * ch.width;
    switch (ch.width) {
    case 1:
        for (int j = 0; j < m; ++j) f(j, int32_t(int8_t(p[j])));
        break;
    case 2:
        for (int j = 0; j < m; ++j) {
            int16_t v;
            std::memcpy(&v, p + size_t(j) * 2, 2);
            f(j, int32_t(v));
        }
        break;
    default:
        for (int j = 0; j < m; ++j) {
            int32_t v;
            std::memcpy(&v, p + size_t(j) * 4, 4);
            f(j, v);
        }
    }
}

// Puts `value` where the slots first .. first + m have their bit set; whole
// words of bits at a time, since most columns have none.
template <class T>
void maskBits(const uint64_t *bitWords, int first, int m, T *out, T value)
{
    for (int j = 0; j < m;) {
        const int slot = first + j;
        const uint64_t word = bitWords[size_t(slot) >> 6];
        const int bit = slot & 63;
        const int span = std::min(64 - bit, m - j);
        uint64_t bits = word >> bit;
        if (span < 64) bits &= (uint64_t(1) << span) - 1;
        while (bits) {
            out[j + std::countr_zero(bits)] = value;
            bits &= bits - 1;
        }
        j += span;
    }
}
template <class T>
void maskNulls(const Chunk &ch, int first, int m, T *out, T ifNull)
{
    if (ch.nulls) maskBits(ch.nulls.get(), first, m, out, ifNull);
}
} // namespace

void ColumnStore::readFloats(int f, int firstRow, int count, double *out, double ifNull) const
{
    const Column &col = cols_[size_t(f)];
    // One row at a time: a row past the store is null.
    const auto one = [&](int k) {
        const int row = firstRow + k;
        out[k] = row >= rows_ || col.isNull(row) ? ifNull : floatAt(row, f);
    };
    if (col.usesInts()) {
        for (int k = 0; k < count; ++k) one(k);
        return;
    }
    forEachStretch(
        col.chunks, firstRow, count,
        [&](const Chunk &ch, int first, int k, int m) {
            double *o = out + k;
            if (ch.width == 2) {
                const uint8_t *p = ch.data.get() + size_t(first) * 2;
                const double *tenths = ch.hundredths ? scaledAsDoubles<100>() : scaledAsDoubles<10>();
                for (int j = 0; j < m; ++j) {
                    int16_t t;
                    std::memcpy(&t, p + size_t(j) * 2, 2);
                    o[j] = tenths[uint16_t(t)]; // t / 10.0 (or 100.0), without a division per value
                }
            } else if (ch.width == 4) {
                for (int j = 0; j < m; ++j) o[j] = ch.getReal(first + j);
            } else {
                std::memcpy(o, ch.data.get() + size_t(first) * 8, size_t(m) * 8);
            }
            maskNulls(ch, first, m, o, ifNull);
        },
        one);
}

bool ColumnStore::readTenths(int f, int firstRow, int count, int16_t *out, int16_t ifNull) const
{
    const Column &col = cols_[size_t(f)];
    if (col.usesInts()) return false;
    bool tenths = true;
    forEachStretch(
        col.chunks, firstRow, count,
        [&](const Chunk &ch, int first, int k, int m) {
            if (ch.width != 2 || ch.hundredths) {
                tenths = false;
                return;
            }
            std::memcpy(out + k, ch.data.get() + size_t(first) * 2, size_t(m) * 2);
            maskNulls(ch, first, m, out + k, ifNull);
        },
        [&](int k) { out[k] = ifNull; });
    return tenths;
}

void ColumnStore::readInts(int f, int firstRow, int count, int32_t *out, int32_t ifNull) const
{
    const Column &col = cols_[size_t(f)];
    const auto one = [&](int k) {
        const int row = firstRow + k;
        out[k] = row >= rows_ || col.isNull(row) ? ifNull : intAt(row, f);
    };
    if (col.type != FieldType::Integer) {
        for (int k = 0; k < count; ++k) one(k);
        return;
    }
    forEachStretch(
        col.chunks, firstRow, count,
        [&](const Chunk &ch, int first, int k, int m) {
            int32_t *o = out + k;
            forEachInt(ch, first, m, [o](int j, int32_t v) { o[j] = v; });
            maskNulls(ch, first, m, o, ifNull);
        },
        one);
}

void ColumnStore::readTextEquals(int f, int firstRow, int count, const QString &text, uint8_t *out) const
{
    const Column &col = cols_[size_t(f)];
    if (col.type != FieldType::Text) {
        for (int k = 0; k < count; ++k) {
            const int row = firstRow + k;
            out[k] = row < rows_ && !col.isNull(row) && textAt(row, f) == text;
        }
        return;
    }
    const auto it = col.dictIndex.constFind(text);
    if (it == col.dictIndex.constEnd()) { // no row holds it
        std::fill(out, out + count, uint8_t(0));
        return;
    }
    // Texts are codes into the column's dictionary: compare the codes.
    const int32_t code = it.value();
    forEachStretch(
        col.chunks, firstRow, count,
        [&](const Chunk &ch, int first, int k, int m) {
            uint8_t *o = out + k;
            forEachInt(ch, first, m, [o, code](int j, int32_t v) { o[j] = v == code; });
            maskNulls(ch, first, m, o, uint8_t(0));
        },
        [&](int k) { out[k] = 0; });
}

void ColumnStore::setMissing(int row, int f)
{
    Q_ASSERT(row >= 0 && row < rows_);
    cols_[size_t(f)].at(row).setMissing(row & kChunkMask);
}

bool ColumnStore::isMissing(int row, int f) const
{
    return row >= rows_ || cols_[size_t(f)].at(row).isMissing(row & kChunkMask);
}

template <class T>
void ColumnStore::maskMissingAs(int f, int firstRow, int count, T *out, T ifMissing) const
{
    forEachStretch(
        cols_[size_t(f)].chunks, firstRow, count,
        [&](const Chunk &ch, int first, int k, int m) {
            if (ch.missing) [[unlikely]]
                maskBits(ch.missing.get(), first, m, out + k, ifMissing);
        },
        [](int) {});
}

void ColumnStore::maskMissing(int f, int firstRow, int count, double *out, double ifMissing) const
{
    maskMissingAs(f, firstRow, count, out, ifMissing);
}
void ColumnStore::maskMissing(int f, int firstRow, int count, int16_t *out, int16_t ifMissing) const
{
    maskMissingAs(f, firstRow, count, out, ifMissing);
}
void ColumnStore::maskMissing(int f, int firstRow, int count, int32_t *out, int32_t ifMissing) const
{
    maskMissingAs(f, firstRow, count, out, ifMissing);
}

size_t ColumnStore::bytes() const
{
    size_t b = 0;
    for (const auto &c : cols_) b += c.bytes();
    return b;
}

} // namespace gl
