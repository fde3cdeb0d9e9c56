#include "MemTable.h"

#include "Errors.h"

#include "DateTime.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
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
// not turns the chunk into plain 8-byte doubles. Every slot past the
// table's last storage row is null (whole null words are set when the chunk
// grows), so a new row needs no work per column. The values of null slots
// are never read, so new storage is not cleared; `used` (the chunk's slots
// up to the table's last row) bounds what a widening converts.
struct Chunk {
    int cap = 0;
    uint8_t width = 1;
    bool floating = false;
    int16_t lastTenths = 0;  // tenths of the value whose bits are lastBits (starts as 0.0)
    uint64_t lastBits = 0;
    std::unique_ptr<uint8_t[]> data;
    std::unique_ptr<uint64_t[]> nulls;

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
            std::memcpy(nn.get(), nulls.get(), size_t(cap) / 8);
        }
        std::fill(nn.get() + cap / 64, nn.get() + nc / 64, ~uint64_t(0));
        data = std::move(nd);
        nulls = std::move(nn);
        cap = nc;
    }
    bool isNull(int i) const { return (nulls[size_t(i) >> 6] >> (i & 63)) & 1u; }
    void setNull(int i, bool n)
    {
        uint64_t &w = nulls[size_t(i) >> 6];
        const uint64_t bit = uint64_t(1) << (i & 63);
        w = n ? (w | bit) : (w & ~bit);
    }
    void clearNull(int i) { nulls[size_t(i) >> 6] &= ~(uint64_t(1) << (i & 63)); }
    int32_t getInt(int i) const
    {
        switch (width) {
        case 1: return int8_t(data[size_t(i)]);
        case 2: { int16_t v; std::memcpy(&v, data.get() + size_t(i) * 2, 2); return v; }
        default: { int32_t v; std::memcpy(&v, data.get() + size_t(i) * 4, 4); return v; }
        }
    }
    void widen(uint8_t w, int used)
    {
        std::unique_ptr<uint8_t[]> nd(new uint8_t[size_t(cap) * w]);
        for (int i = 0; i < used; ++i) {
            const int32_t v = getInt(i);
            if (w == 2) { const int16_t s = int16_t(v); std::memcpy(nd.get() + size_t(i) * 2, &s, 2); }
            else std::memcpy(nd.get() + size_t(i) * 4, &v, 4);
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
        default: std::memcpy(data.get() + size_t(i) * 4, &v, 4); return true;
        }
    }
    void setInt(int i, int32_t v, int used)
    {
        if (!trySetInt(i, v)) {
            widen(v == int16_t(v) ? 2 : 4, used);
            trySetInt(i, v);
        }
    }
    // `v` as tenths when that gives back exactly `v` (not NaN, not -0).
    static bool asTenths(double v, int16_t *out)
    {
        if (!(std::fabs(v) <= 3276.7) || (v == 0.0 && std::signbit(v))) return false;
        // Rounded by hand rather than by a library call: any near miss
        // fails the exact test below and the value goes to doubles.
        const int t = int(v * 10.0 + (v < 0 ? -0.5 : 0.5));
        if (t / 10.0 != v) return false;
        *out = int16_t(t);
        return true;
    }
    double getReal(int i) const
    {
        if (width == 2) {
            int16_t t;
            std::memcpy(&t, data.get() + size_t(i) * 2, 2);
            return t / 10.0;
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
        // Set points and limits repeat row after row: the last value's
        // tenths are kept to skip the exactness test for a repeat.
        int16_t t = lastTenths;
        if (std::bit_cast<uint64_t>(v) != lastBits) {
            if (!asTenths(v, &t)) return false;
            lastBits = std::bit_cast<uint64_t>(v);
            lastTenths = t;
        }
        std::memcpy(data.get() + size_t(i) * 2, &t, 2);
        return true;
    }
    void setReal(int i, double v, int used)
    {
        if (!trySetReal(i, v)) {
            toDoubles(used);
            trySetReal(i, v);
        }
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
    size_t bytes() const { return size_t(cap) * width + size_t(cap) / 8; }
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
    case QMetaType::QDate: return dt::fromDate(v.toDate());
    case QMetaType::QDateTime: return dt::fromDateTime(v.toDateTime());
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

struct MemTable::Column {
    FieldType type = FieldType::Integer;
    int size = 0;
    std::vector<Chunk> chunks;
    QStringList dict; // text values by code
    QHash<QString, int32_t> dictIndex;

    bool usesInts() const { return type == FieldType::Integer || type == FieldType::Text; }
    bool isFloating() const { return type == FieldType::Float || type == FieldType::Currency || type == FieldType::DateTime; }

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
        case FieldType::DateTime: ch.setReal(i, v, used); break;
        case FieldType::Date: ch.setReal(i, std::floor(v), used); break;
        case FieldType::Integer: ch.setInt(i, toInt32(v), used); break;
        case FieldType::Text: ch.setInt(i, codeOfNumber(v), used); break;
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
    // `rows`: the table's storage rows.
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

MemTable::MemTable(QString name, std::vector<FieldDef> fields, QObject *parent)
    : QObject(parent), name_(std::move(name)), fields_(std::move(fields))
{
    cols_.resize(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i) {
        cols_[i].type = fields_[i].type;
        cols_[i].size = fields_[i].size;
        byName_.insert(fields_[i].name.toCaseFolded(), int(i));
    }
}

MemTable::~MemTable() = default;

int MemTable::fieldIndex(QStringView name) const { return byName_.value(name.toString().toCaseFolded(), -1); }

int MemTable::fieldByName(QStringView name) const
{
    const int f = fieldIndex(name);
    if (f < 0) throw UserError(QStringLiteral("%1: Field '%2' not found").arg(name_, name.toString()));
    return f;
}

void MemTable::setDisplayLabel(int f, const QString &label)
{
    fields_[size_t(f)].displayLabel = label;
    emit fieldLabelChanged(f);
}

void MemTable::setIndex(const QStringList &fields, const QString &indexName)
{
    std::vector<int> idx;
    for (const QString &n : fields) idx.push_back(fieldByName(n));
    indexName_ = indexName;
    if (idx == indexFields_) return;
    if (state_ != State::Browse) post();
    indexFields_ = std::move(idx);
    if (indexFields_.empty()) {
        std::sort(order_.begin(), order_.end()); // back to append order
        sorted_ = true;
    } else {
        sorted_ = false;
    }
    posValid_ = false;
    changed();
    moved();
}

void MemTable::empty()
{
    if (state_ != State::Browse) cancel();
    for (auto &c : cols_) c.clear();
    rows_ = 0;
    room_ = 0;
    order_.clear();
    order_.shrink_to_fit();
    pos_.clear();
    pos_.shrink_to_fit();
    sorted_ = true;
    posValid_ = true;
    cur_ = -1;
    bof_ = eof_ = true;
    changed();
    moved();
}

void MemTable::reserve(int rows) { order_.reserve(size_t(std::max(rows, 0))); }

// ---- ordering ----

static int cmpNum(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

bool MemTable::keyLess(int a, int b) const
{
    for (int f : indexFields_) {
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

void MemTable::ensureSorted() const
{
    if (sorted_) return;
    // Stable: rows with equal keys keep the order in which they arrived.
    std::stable_sort(order_.begin(), order_.end(), [this](int32_t a, int32_t b) { return keyLess(a, b); });
    sorted_ = true;
    posValid_ = false;
}

void MemTable::ensurePositions() const
{
    ensureSorted();
    if (posValid_) return;
    pos_.assign(size_t(rows_), -1);
    for (size_t i = 0; i < order_.size(); ++i) pos_[size_t(order_[i])] = int32_t(i);
    posValid_ = true;
}

const std::vector<int32_t> &MemTable::order() const
{
    ensureSorted();
    return order_;
}

int MemTable::rowAt(int pos) const
{
    ensureSorted();
    return (pos >= 0 && pos < int(order_.size())) ? order_[size_t(pos)] : -1;
}

int MemTable::recNo() const
{
    if (cur_ < 0 || cur_ == pendingRow_) return -1;
    if (indexFields_.empty()) return cur_; // append order: the position is the storage row
    ensurePositions();
    return pos_[size_t(cur_)];
}

// ---- cursor ----
// A move that runs into an end leaves the cursor on the first or last row
// and sets bof() or eof(); any move clears the test of the other end.

void MemTable::first()
{
    if (state_ != State::Browse) post();
    cur_ = rowAt(0);
    bof_ = true;
    eof_ = order_.empty();
    moved();
}

void MemTable::last()
{
    if (state_ != State::Browse) post();
    cur_ = rowAt(recordCount() - 1);
    eof_ = true;
    bof_ = order_.empty();
    moved();
}

void MemTable::next()
{
    if (state_ != State::Browse) post();
    const int p = recNo();
    if (p < 0) {
        bof_ = eof_ = true; // empty table
    } else if (p + 1 >= recordCount()) {
        bof_ = false;
        eof_ = true;
    } else {
        cur_ = order_[size_t(p + 1)];
        bof_ = eof_ = false;
    }
    moved();
}

void MemTable::prior()
{
    if (state_ != State::Browse) post();
    const int p = recNo();
    if (p < 0) {
        bof_ = eof_ = true;
    } else if (p == 0) {
        bof_ = true;
        eof_ = false;
    } else {
        cur_ = order_[size_t(p - 1)];
        bof_ = eof_ = false;
    }
    moved();
}

void MemTable::moveTo(int pos)
{
    if (state_ != State::Browse) post();
    if (order_.empty()) {
        cur_ = -1;
        bof_ = eof_ = true;
    } else {
        pos = std::clamp(pos, 0, recordCount() - 1);
        cur_ = rowAt(pos);
        bof_ = eof_ = false;
    }
    moved();
}

void MemTable::moveToRow(int row)
{
    if (state_ != State::Browse) post();
    if (row < 0 || row >= rows_ || row == pendingRow_) return;
    cur_ = row;
    bof_ = eof_ = false;
    moved();
}

// ---- editing ----

void MemTable::notEditing() const
{
    throw UserError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(name_));
}

void MemTable::makeRoom(int row)
{
    int cap = kChunk;
    for (auto &c : cols_) cap = c.makeRoom(row);
    room_ = (row & ~kChunkMask) + cap;
}

void MemTable::append()
{
    if (state_ != State::Browse) post();
    const int row = rows_++;
    if (row >= room_) makeRoom(row); // otherwise its slots are there, and null
    pendingRow_ = row;
    cur_ = row;
    state_ = State::Insert;
    bof_ = eof_ = false;
}

void MemTable::edit()
{
    if (state_ != State::Browse) return;
    if (cur_ < 0) throw UserError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(name_));
    editBackup_.clear();
    for (int f = 0; f < fieldCount(); ++f) editBackup_.push_back(valueAt(cur_, f));
    state_ = State::Edit;
}

void MemTable::post()
{
    if (state_ == State::Browse) return;
    if (state_ == State::Insert) {
        const int row = pendingRow_;
        pendingRow_ = -1;
        order_.push_back(row);
        if (indexFields_.empty()) {
            // Rows stay in append order, so a position is the storage row
            // (recNo) and there is nothing to place.
            posValid_ = false;
        } else {
            // In key order the index only grows at its end; otherwise one sort
            // before the next positional use places every late row at once.
            if (sorted_ && order_.size() > 1 && keyLess(row, order_[order_.size() - 2])) sorted_ = false;
            if (posValid_) {
                if (sorted_) {
                    if (pos_.size() < size_t(rows_)) pos_.resize(size_t(rows_), -1);
                    pos_[size_t(row)] = int32_t(order_.size() - 1);
                } else {
                    posValid_ = false;
                }
            }
        }
    } else {
        // An edit may have changed a key field: let the index place the row again.
        for (int f : indexFields_)
            if (valueAt(cur_, f) != editBackup_[size_t(f)]) {
                sorted_ = false;
                posValid_ = false;
                break;
            }
        editBackup_.clear();
    }
    state_ = State::Browse;
    bof_ = eof_ = false;
    changed();
    moved();
}

void MemTable::cancel()
{
    if (state_ == State::Insert) {
        // The pending row is always the last storage row: it goes back to
        // null, as every slot past the last row is, for the next append.
        --rows_;
        for (auto &c : cols_) c.setNullBit(rows_, true);
        pendingRow_ = -1;
        state_ = State::Browse;
        // Back where an append leaves the cursor once it is undone: the last row.
        cur_ = rowAt(recordCount() - 1);
        bof_ = eof_ = order_.empty();
        changed();
        moved();
    } else if (state_ == State::Edit) {
        state_ = State::Browse;
        for (int f = 0; f < fieldCount(); ++f) {
            const QVariant &v = editBackup_[size_t(f)];
            Column &c = cols_[size_t(f)];
            if (v.isNull()) {
                c.setNullBit(cur_, true);
                continue;
            }
            if (c.type == FieldType::Text) c.setInt(cur_, c.code(v.toString()), rows_);
            else if (c.type == FieldType::Integer) c.setInt(cur_, v.toInt(), rows_);
            else c.setReal(cur_, v.toDouble(), rows_);
            c.setNullBit(cur_, false);
        }
        editBackup_.clear();
        changed();
    }
}

// The setters run once per field of every row a load or a build writes:
// the usual case (a number into a field of its kind that fits) is a store
// and a null bit; anything else goes the slow way. `used` is the chunk's
// slots up to the table's last row.
inline void MemTable::Column::putInt(Chunk &ch, int i, int32_t v, int used)
{
    if (type == FieldType::Integer ? ch.trySetInt(i, v) : isFloating() && ch.trySetReal(i, double(v))) [[likely]]
        ch.clearNull(i);
    else
        setIntSlow(ch, i, v, used);
}

inline void MemTable::Column::putFloat(Chunk &ch, int i, double v, int used)
{
    if (isFloating() && ch.trySetReal(i, v)) [[likely]]
        ch.clearNull(i);
    else
        setFloatSlow(ch, i, v, used);
}

void MemTable::setInt(int f, int32_t v)
{
    requireEditing();
    Column &c = cols_[size_t(f)];
    c.putInt(c.at(cur_), cur_ & kChunkMask, v, rows_ - (cur_ & ~kChunkMask));
}

void MemTable::setFloat(int f, double v)
{
    requireEditing();
    Column &c = cols_[size_t(f)];
    c.putFloat(c.at(cur_), cur_ & kChunkMask, v, rows_ - (cur_ & ~kChunkMask));
}

template <typename T, typename Put>
void MemTable::setSeveral(std::span<const int> fields, std::span<const T> values, Put put)
{
    Q_ASSERT(fields.size() == values.size());
    requireEditing();
    const size_t chunk = size_t(cur_ >> kChunkBits);
    const int i = cur_ & kChunkMask;
    const int used = rows_ - (cur_ & ~kChunkMask);
    const size_t n = std::min(fields.size(), values.size());
    for (size_t k = 0; k < n; ++k) {
        Column &c = cols_[size_t(fields[k])];
        put(c, c.chunks[chunk], i, values[k], used);
    }
}

void MemTable::setFloats(std::span<const int> fields, std::span<const double> values)
{
    setSeveral(fields, values, [](Column &c, Chunk &ch, int i, double v, int used) { c.putFloat(ch, i, v, used); });
}

void MemTable::setInts(std::span<const int> fields, std::span<const int32_t> values)
{
    setSeveral(fields, values, [](Column &c, Chunk &ch, int i, int32_t v, int used) { c.putInt(ch, i, v, used); });
}

void MemTable::setText(int f, const QString &v)
{
    requireEditing();
    Column &c = cols_[size_t(f)];
    if (c.type == FieldType::Text) {
        c.setInt(cur_, c.code(c.cut(v)), rows_);
    } else {
        const auto d = numberOf(QVariant(v));
        if (!d) throw UserError(QStringLiteral("'%1' is not a valid value for field '%2'").arg(v, fields_[size_t(f)].name));
        if (c.type == FieldType::Integer) c.setInt(cur_, toInt32(*d), rows_);
        else c.setReal(cur_, c.type == FieldType::Date ? std::floor(*d) : *d, rows_);
    }
    c.setNullBit(cur_, false);
}

void MemTable::setNull(int f)
{
    requireEditing();
    cols_[size_t(f)].setNullBit(cur_, true);
}

void MemTable::setValue(int f, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return setNull(f);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool: {
        const qlonglong n = v.toLongLong();
        if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
            return setInt(f, int32_t(n));
        return setFloat(f, double(n));
    }
    case QMetaType::Double:
    case QMetaType::Float: return setFloat(f, v.toDouble());
    case QMetaType::QDate: return setFloat(f, dt::fromDate(v.toDate()));
    case QMetaType::QDateTime: return setFloat(f, dt::fromDateTime(v.toDateTime()));
    default: return setText(f, v.toString());
    }
}

// ---- reading ----

bool MemTable::isNullAt(int row, int f) const { return cols_[size_t(f)].isNull(row); }

int32_t MemTable::intAt(int row, int f) const
{
    const Column &c = cols_[size_t(f)];
    if (c.isNull(row)) return 0;
    switch (c.type) {
    case FieldType::Integer: return c.getInt(row);
    case FieldType::Text: return c.text(row).toInt();
    default: return toInt32(c.getReal(row));
    }
}

double MemTable::floatAt(int row, int f) const
{
    const Column &c = cols_[size_t(f)];
    if (c.isNull(row)) return 0.0;
    switch (c.type) {
    case FieldType::Integer: return c.getInt(row);
    case FieldType::Text: return c.text(row).toDouble();
    default: return c.getReal(row);
    }
}

QString MemTable::textAt(int row, int f) const
{
    const Column &c = cols_[size_t(f)];
    if (c.isNull(row)) return {};
    switch (c.type) {
    case FieldType::Text: return c.text(row);
    case FieldType::Integer: return QString::number(c.getInt(row));
    default: return QString::number(c.getReal(row), 'g', 15);
    }
}

QVariant MemTable::valueAt(int row, int f) const
{
    const Column &c = cols_[size_t(f)];
    if (c.isNull(row)) return {};
    switch (c.type) {
    case FieldType::Text: return c.text(row);
    case FieldType::Integer: return c.getInt(row);
    default: return c.getReal(row);
    }
}

// ---- search ----

// <0, 0, >0 as the search value is before, equal to or after the row's value.
// A value that is no number sorts after every number of a numeric column.
int MemTable::compareValue(const Column &c, const QVariant &key, int row)
{
    const bool nk = key.isNull() || !key.isValid(), nr = c.isNull(row);
    if (nk || nr) return nk == nr ? 0 : (nk ? -1 : 1); // nulls first
    if (c.type == FieldType::Text) return key.toString().compare(c.text(row));
    const auto d = numberOf(key);
    if (!d) return 1;
    return cmpNum(*d, c.type == FieldType::Integer ? double(c.getInt(row)) : c.getReal(row));
}

bool MemTable::findNearest(const QVariantList &keys)
{
    if (state_ != State::Browse) post();
    if (indexFields_.empty()) throw UserError(QStringLiteral("%1: No index currently active").arg(name_));
    if (keys.size() > qsizetype(indexFields_.size())) throw UserError(QStringLiteral("%1: Too many key values").arg(name_));
    ensureSorted();
    const auto before = [this, &keys](int32_t row) {
        for (qsizetype k = 0; k < keys.size(); ++k)
            if (const int r = compareValue(cols_[size_t(indexFields_[size_t(k)])], keys[k], row)) return r > 0;
        return false;
    };
    const auto it = std::partition_point(order_.begin(), order_.end(), before);
    if (it == order_.end()) {
        // Past the last row: a walk "while not eof" that starts here runs no turn.
        cur_ = order_.empty() ? -1 : order_.back();
        eof_ = true;
        bof_ = order_.empty();
        moved();
        return false;
    }
    cur_ = *it;
    bof_ = eof_ = false;
    moved();
    return true;
}

bool MemTable::locate(int f, const QVariant &v)
{
    if (state_ != State::Browse) post();
    ensureSorted();
    const Column &c = cols_[size_t(f)];
    const bool wantNull = v.isNull() || !v.isValid();
    std::optional<double> num;
    QString text;
    if (!wantNull) {
        if (c.type == FieldType::Text) text = v.toString();
        else if (!(num = numberOf(v))) return false; // no number can equal it
    }
    for (int32_t row : order_) {
        bool hit;
        if (c.isNull(row)) hit = wantNull;
        else if (wantNull) hit = false;
        else if (c.type == FieldType::Text) hit = c.text(row) == text;
        else if (c.type == FieldType::Integer) hit = double(c.getInt(row)) == *num;
        else hit = c.getReal(row) == *num;
        if (hit) {
            cur_ = row;
            bof_ = eof_ = false;
            moved();
            return true;
        }
    }
    return false;
}

// ---- view updates ----

void MemTable::disableControls() { ++disabled_; }

void MemTable::enableControls()
{
    if (disabled_ == 0) return;
    if (--disabled_ == 0) {
        emit dataReset();
        emit cursorMoved(recNo());
    }
}

void MemTable::changed()
{
    if (!disabled_) emit dataReset();
}

void MemTable::moved()
{
    // The position costs a sort after late rows: only work it out for a listener.
    if (!disabled_ && isSignalConnected(QMetaMethod::fromSignal(&MemTable::cursorMoved))) emit cursorMoved(recNo());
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

// Puts `ifNull` where the chunk's slots first .. first + m are null; whole
// words of null bits at a time, since most columns have none.
template <class T> void maskNulls(const Chunk &ch, int first, int m, T *out, T ifNull)
{
    for (int j = 0; j < m;) {
        const int slot = first + j;
        const uint64_t word = ch.nulls[size_t(slot) >> 6];
        const int bit = slot & 63;
        const int span = std::min(64 - bit, m - j);
        uint64_t bits = word >> bit;
        if (span < 64) bits &= (uint64_t(1) << span) - 1;
        while (bits) {
            out[j + std::countr_zero(bits)] = ifNull;
            bits &= bits - 1;
        }
        j += span;
    }
}
} // namespace

void MemTable::readFloats(int f, int firstRow, int count, double *out, double ifNull) const
{
    const Column &col = cols_[size_t(f)];
    const auto one = [&](int k) { out[k] = col.isNull(firstRow + k) ? ifNull : floatAt(firstRow + k, f); };
    if (col.usesInts()) {
        for (int k = 0; k < count; ++k) one(k);
        return;
    }
    forEachStretch(col.chunks, firstRow, count, [&](const Chunk &ch, int first, int k, int m) {
        double *o = out + k;
        if (ch.width == 2) {
            const uint8_t *p = ch.data.get() + size_t(first) * 2;
            for (int j = 0; j < m; ++j) {
                int16_t t;
                std::memcpy(&t, p + size_t(j) * 2, 2);
                o[j] = t / 10.0;
            }
        } else {
            std::memcpy(o, ch.data.get() + size_t(first) * 8, size_t(m) * 8);
        }
        maskNulls(ch, first, m, o, ifNull);
    }, one);
}

void MemTable::readInts(int f, int firstRow, int count, int32_t *out, int32_t ifNull) const
{
    const Column &col = cols_[size_t(f)];
    const auto one = [&](int k) { out[k] = col.isNull(firstRow + k) ? ifNull : intAt(firstRow + k, f); };
    if (col.type != FieldType::Integer) {
        for (int k = 0; k < count; ++k) one(k);
        return;
    }
    forEachStretch(col.chunks, firstRow, count, [&](const Chunk &ch, int first, int k, int m) {
        int32_t *o = out + k;
        const uint8_t *p = ch.data.get() + size_t(first) * ch.width;
        switch (ch.width) {
        case 1:
            for (int j = 0; j < m; ++j) o[j] = int8_t(p[j]);
            break;
        case 2:
            for (int j = 0; j < m; ++j) {
                int16_t v;
                std::memcpy(&v, p + size_t(j) * 2, 2);
                o[j] = v;
            }
            break;
        default: std::memcpy(o, p, size_t(m) * 4);
        }
        maskNulls(ch, first, m, o, ifNull);
    }, one);
}

void MemTable::readTextEquals(int f, int firstRow, int count, const QString &text, uint8_t *out) const
{
    const Column &col = cols_[size_t(f)];
    const auto it = col.type == FieldType::Text ? col.dictIndex.constFind(text) : col.dictIndex.constEnd();
    if (col.type == FieldType::Text && it == col.dictIndex.constEnd()) { // no row holds it
        std::fill(out, out + count, uint8_t(0));
        return;
    }
    for (int k = 0; k < count; ++k) {
        const int row = firstRow + k;
        if (col.isNull(row)) out[k] = 0;
        else out[k] = col.type == FieldType::Text ? col.getInt(row) == it.value() : textAt(row, f) == text;
    }
}

size_t MemTable::storageBytes() const
{
    size_t b = order_.capacity() * 4 + pos_.capacity() * 4;
    for (const auto &c : cols_) b += c.bytes();
    return b;
}

} // namespace gl
