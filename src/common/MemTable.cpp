#include "MemTable.h"

#include "Errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gl {

namespace {
constexpr int kChunkBits = 16;
constexpr int kChunk = 1 << kChunkBits;
constexpr int kChunkMask = kChunk - 1;

// One chunk of an integer column, 1, 2 or 4 bytes a value.
struct IntChunk {
    uint8_t width = 1;
    std::unique_ptr<uint8_t[]> data;

    IntChunk() : data(new uint8_t[kChunk]()) {}
    int32_t get(int i) const
    {
        switch (width) {
        case 1: return int8_t(data[size_t(i)]);
        case 2: { int16_t v; std::memcpy(&v, data.get() + size_t(i) * 2, 2); return v; }
        default: { int32_t v; std::memcpy(&v, data.get() + size_t(i) * 4, 4); return v; }
        }
    }
    void widen(uint8_t w)
    {
        std::unique_ptr<uint8_t[]> nd(new uint8_t[size_t(kChunk) * w]());
        for (int i = 0; i < kChunk; ++i) {
            const int32_t v = get(i);
            if (w == 2) { const int16_t s = int16_t(v); std::memcpy(nd.get() + size_t(i) * 2, &s, 2); }
            else std::memcpy(nd.get() + size_t(i) * 4, &v, 4);
        }
        data = std::move(nd);
        width = w;
    }
    void set(int i, int32_t v)
    {
        const uint8_t need = (v >= -128 && v <= 127) ? 1 : (v >= -32768 && v <= 32767) ? 2 : 4;
        if (need > width) widen(need);
        switch (width) {
        case 1: data[size_t(i)] = uint8_t(int8_t(v)); break;
        case 2: { const int16_t s = int16_t(v); std::memcpy(data.get() + size_t(i) * 2, &s, 2); break; }
        default: std::memcpy(data.get() + size_t(i) * 4, &v, 4);
        }
    }
};
} // namespace

struct MemTable::Column {
    FieldType type;
    int size;
    std::vector<uint64_t> nulls;                 // 1 bit a row, set = null
    std::vector<IntChunk> ints;                  // Integer values and text codes
    std::vector<std::unique_ptr<double[]>> dbls; // Float, Currency, DateTime, Date
    QStringList dict;                            // text values by code
    QHash<QString, int32_t> dictIndex;

    bool usesInts() const { return type == FieldType::Integer || type == FieldType::Text; }

    void clear()
    {
        nulls.clear();
        ints.clear();
        dbls.clear();
        dict.clear();
        dictIndex.clear();
    }
    void addRow(int row)
    {
        if ((row & kChunkMask) == 0) {
            if (usesInts()) ints.emplace_back();
            else dbls.emplace_back(new double[kChunk]());
        }
        if ((row & 63) == 0) nulls.push_back(0);
        setNullBit(row, true);
        if (usesInts()) ints[size_t(row >> kChunkBits)].set(row & kChunkMask, 0);
        else dbls[size_t(row >> kChunkBits)][row & kChunkMask] = 0.0;
    }
    bool isNull(int row) const { return (nulls[size_t(row >> 6)] >> (row & 63)) & 1u; }
    void setNullBit(int row, bool n)
    {
        uint64_t &w = nulls[size_t(row >> 6)];
        const uint64_t bit = uint64_t(1) << (row & 63);
        w = n ? (w | bit) : (w & ~bit);
    }
    int32_t getInt(int row) const { return ints[size_t(row >> kChunkBits)].get(row & kChunkMask); }
    void setInt(int row, int32_t v) { ints[size_t(row >> kChunkBits)].set(row & kChunkMask, v); }
    double getD(int row) const { return dbls[size_t(row >> kChunkBits)][row & kChunkMask]; }
    void setD(int row, double v) { dbls[size_t(row >> kChunkBits)][row & kChunkMask] = v; }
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
        size_t b = nulls.capacity() * 8 + dbls.size() * size_t(kChunk) * 8;
        for (const auto &c : ints) b += size_t(kChunk) * c.width;
        for (const auto &s : dict) b += size_t(s.size()) * 2 + 24;
        return b;
    }
};

MemTable::MemTable(QString name, std::vector<FieldDef> fields, QObject *parent)
    : QObject(parent), name_(std::move(name)), fields_(std::move(fields))
{
    for (const auto &f : fields_) {
        auto c = std::make_unique<Column>();
        c->type = f.type;
        c->size = f.size;
        cols_.push_back(std::move(c));
    }
}

MemTable::~MemTable() = default;

int MemTable::fieldIndex(QStringView name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (QStringView(fields_[i].name).compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

int MemTable::fieldByName(QStringView name) const
{
    const int f = fieldIndex(name);
    if (f < 0) throw UserError(QStringLiteral("%1: Field '%2' not found").arg(name_, name.toString()));
    return f;
}

void MemTable::setIndex(const QStringList &fields, const QString &indexName)
{
    std::vector<int> idx;
    for (const QString &n : fields) idx.push_back(fieldByName(n));
    if (idx == indexFields_) {
        indexName_ = indexName;
        return;
    }
    const int row = cur_;
    indexFields_ = std::move(idx);
    indexName_ = indexName;
    if (indexFields_.empty()) {
        std::sort(order_.begin(), order_.end()); // back to append order
        sorted_ = true;
    } else {
        sorted_ = false;
    }
    posValid_ = false;
    cur_ = row;
    changed();
}

void MemTable::empty()
{
    if (state_ != State::Browse) cancel();
    for (auto &c : cols_) c->clear();
    rows_ = 0;
    order_.clear();
    order_.shrink_to_fit();
    pos_.clear();
    pos_.shrink_to_fit();
    sorted_ = true;
    posValid_ = true;
    cur_ = -1;
    bof_ = eof_ = true;
    changed();
}

void MemTable::reserve(int rows) { order_.reserve(size_t(std::max(rows, 0))); }

// ---- ordering ----

static int cmpNum(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

bool MemTable::keyLess(int a, int b) const
{
    for (int f : indexFields_) {
        const Column &c = *cols_[size_t(f)];
        const bool na = c.isNull(a), nb = c.isNull(b);
        if (na || nb) {
            if (na != nb) return na; // nulls first
            continue;
        }
        int r;
        if (c.type == FieldType::Integer) r = cmpNum(c.getInt(a), c.getInt(b));
        else if (c.type == FieldType::Text) r = c.dict[c.getInt(a)].compare(c.dict[c.getInt(b)]);
        else r = cmpNum(c.getD(a), c.getD(b));
        if (r) return r < 0;
    }
    return false;
}

void MemTable::ensureSorted() const
{
    if (sorted_) return;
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
    ensurePositions();
    return pos_[size_t(cur_)];
}

// ---- cursor ----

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
    if (p < 0 || p + 1 >= recordCount()) {
        eof_ = true;
        if (p < 0) bof_ = true;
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
    if (p <= 0) {
        bof_ = true;
        if (p < 0) eof_ = true;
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

void MemTable::requireEditing() const
{
    if (state_ == State::Browse) throw UserError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(name_));
}

void MemTable::append()
{
    if (state_ != State::Browse) post();
    const int row = rows_++;
    for (auto &c : cols_) c->addRow(row);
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
        if (sorted_ && !indexFields_.empty() && !order_.empty() && keyLess(row, order_.back())) sorted_ = false;
        order_.push_back(row);
        if (posValid_) {
            if (sorted_) {
                pos_.resize(size_t(rows_), -1);
                pos_[size_t(row)] = int32_t(order_.size() - 1);
            } else {
                posValid_ = false;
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
        --rows_; // the pending row is always the last storage row
        pendingRow_ = -1;
        state_ = State::Browse;
        cur_ = order_.empty() ? -1 : order_.back();
        if (cur_ >= 0 && sorted_) {
            // stay where a data-aware cursor returns to: the last row
            cur_ = rowAt(recordCount() - 1);
        }
        bof_ = eof_ = order_.empty();
    } else if (state_ == State::Edit) {
        state_ = State::Browse;
        for (int f = 0; f < fieldCount(); ++f) {
            const QVariant &v = editBackup_[size_t(f)];
            Column &c = *cols_[size_t(f)];
            if (v.isNull()) {
                c.setNullBit(cur_, true);
            } else if (c.type == FieldType::Text) {
                c.setInt(cur_, c.code(v.toString()));
                c.setNullBit(cur_, false);
            } else if (c.type == FieldType::Integer) {
                c.setInt(cur_, v.toInt());
                c.setNullBit(cur_, false);
            } else {
                c.setD(cur_, v.toDouble());
                c.setNullBit(cur_, false);
            }
        }
        editBackup_.clear();
    }
    changed();
}

void MemTable::setInt(int f, int32_t v)
{
    requireEditing();
    Column &c = *cols_[size_t(f)];
    switch (c.type) {
    case FieldType::Integer: c.setInt(cur_, v); break;
    case FieldType::Text: c.setInt(cur_, c.code(QString::number(v).left(c.size > 0 ? c.size : -1))); break;
    case FieldType::Date: c.setD(cur_, double(v)); break;
    default: c.setD(cur_, double(v));
    }
    c.setNullBit(cur_, false);
}

void MemTable::setFloat(int f, double v)
{
    requireEditing();
    Column &c = *cols_[size_t(f)];
    switch (c.type) {
    case FieldType::Integer: c.setInt(cur_, int32_t(std::trunc(v))); break;
    case FieldType::Text: c.setInt(cur_, c.code(QString::number(v).left(c.size > 0 ? c.size : -1))); break;
    case FieldType::Date: c.setD(cur_, std::floor(v)); break;
    default: c.setD(cur_, v);
    }
    c.setNullBit(cur_, false);
}

void MemTable::setText(int f, const QString &v)
{
    requireEditing();
    Column &c = *cols_[size_t(f)];
    if (c.type == FieldType::Text) {
        c.setInt(cur_, c.code(c.size > 0 && v.size() > c.size ? v.left(c.size) : v));
    } else {
        bool ok = false;
        const double d = v.trimmed().toDouble(&ok);
        if (!ok) throw UserError(QStringLiteral("'%1' is not a valid value for field '%2'").arg(v, fields_[size_t(f)].name));
        c.type == FieldType::Integer ? c.setInt(cur_, int32_t(d)) : c.setD(cur_, c.type == FieldType::Date ? std::floor(d) : d);
    }
    c.setNullBit(cur_, false);
}

void MemTable::setNull(int f)
{
    requireEditing();
    cols_[size_t(f)]->setNullBit(cur_, true);
}

void MemTable::setValue(int f, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return setNull(f);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool: return setInt(f, int32_t(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return setFloat(f, v.toDouble());
    default: return setText(f, v.toString());
    }
}

// ---- reading ----

bool MemTable::isNullAt(int row, int f) const { return cols_[size_t(f)]->isNull(row); }

int32_t MemTable::intAt(int row, int f) const
{
    const Column &c = *cols_[size_t(f)];
    if (c.isNull(row)) return 0;
    switch (c.type) {
    case FieldType::Integer: return c.getInt(row);
    case FieldType::Text: return c.dict[c.getInt(row)].toInt();
    default: return int32_t(std::trunc(c.getD(row)));
    }
}

double MemTable::floatAt(int row, int f) const
{
    const Column &c = *cols_[size_t(f)];
    if (c.isNull(row)) return 0.0;
    switch (c.type) {
    case FieldType::Integer: return c.getInt(row);
    case FieldType::Text: return c.dict[c.getInt(row)].toDouble();
    default: return c.getD(row);
    }
}

QString MemTable::textAt(int row, int f) const
{
    const Column &c = *cols_[size_t(f)];
    if (c.isNull(row)) return {};
    switch (c.type) {
    case FieldType::Text: return c.dict[c.getInt(row)];
    case FieldType::Integer: return QString::number(c.getInt(row));
    default: return QString::number(c.getD(row), 'g', 17);
    }
}

QVariant MemTable::valueAt(int row, int f) const
{
    const Column &c = *cols_[size_t(f)];
    if (c.isNull(row)) return {};
    switch (c.type) {
    case FieldType::Text: return c.dict[c.getInt(row)];
    case FieldType::Integer: return c.getInt(row);
    default: return c.getD(row);
    }
}

// ---- search ----

int MemTable::compareKeyToRow(const QVariantList &keys, int row) const
{
    for (int k = 0; k < int(keys.size()); ++k) {
        const int f = indexFields_[size_t(k)];
        const Column &c = *cols_[size_t(f)];
        const bool nk = keys[k].isNull() || !keys[k].isValid(), nr = c.isNull(row);
        if (nk || nr) {
            if (nk != nr) return nk ? -1 : 1;
            continue;
        }
        int r;
        if (c.type == FieldType::Text) r = keys[k].toString().compare(c.dict[c.getInt(row)]);
        else if (c.type == FieldType::Integer) r = cmpNum(keys[k].toDouble(), c.getInt(row));
        else r = cmpNum(keys[k].toDouble(), c.getD(row));
        if (r) return r;
    }
    return 0;
}

bool MemTable::findNearest(const QVariantList &keys)
{
    if (state_ != State::Browse) post();
    if (indexFields_.empty()) throw UserError(QStringLiteral("%1: No index currently active").arg(name_));
    if (keys.size() > int(indexFields_.size()))
        throw UserError(QStringLiteral("%1: Too many key values").arg(name_));
    ensureSorted();
    const auto it = std::lower_bound(order_.begin(), order_.end(), keys,
                                     [this](int32_t row, const QVariantList &k) { return compareKeyToRow(k, row) > 0; });
    if (it == order_.end()) {
        // Past the last row: a loop "while not eof" that starts here runs no turn.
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
    const Column &c = *cols_[size_t(f)];
    const bool wantNull = v.isNull() || !v.isValid();
    for (int32_t row : order_) {
        bool hit;
        if (c.isNull(row)) hit = wantNull;
        else if (wantNull) hit = false;
        else if (c.type == FieldType::Text) hit = c.dict[c.getInt(row)] == v.toString();
        else if (c.type == FieldType::Integer) hit = double(c.getInt(row)) == v.toDouble();
        else hit = c.getD(row) == v.toDouble();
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
    if (!disabled_) emit cursorMoved(recNo());
}

size_t MemTable::storageBytes() const
{
    size_t b = order_.capacity() * 4 + pos_.capacity() * 4;
    for (const auto &c : cols_) b += c->bytes();
    return b;
}

} // namespace gl
