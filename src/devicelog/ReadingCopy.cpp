#include "ReadingCopy.h"

#include "DateTime.h"
#include "DeviceValues.h"
#include "Errors.h"
#include "LogTable.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <string_view>

namespace gl::devicelog {

namespace {

bool isUnderRule(const LogField &f) { return f.group == 2 && std::strcmp(f.name, "address_B") != 0; }

// Where each field of cdsLog sits in a decoded row: its kind of slot and the
// slot's number. The same for every file.
struct Layout {
    enum Kind { Int, Float, Text, None };
    std::vector<Kind> kind;
    std::vector<int> slot;
    int ints = 0, floats = 0, texts = 0;
    // Fields to set, per kind, for every row and for rows with compartment B.
    std::vector<std::pair<int, int>> commonInts, commonFloats, commonTexts, bInts, bFloats;

    Layout()
    {
        const auto &fs = logFields();
        for (size_t i = 0; i < fs.size(); ++i) {
            const LogField &f = fs[i];
            Kind k = None;
            int s = -1;
            if (f.readAs == ReadAs::NotRead) k = None;
            else if (f.type == FieldType::Text) k = Text, s = texts++;
            else if (f.type == FieldType::Integer) k = Int, s = ints++;
            else k = Float, s = floats++;
            kind.push_back(k);
            slot.push_back(s);
            auto *list = k == Int     ? (isUnderRule(f) ? &bInts : &commonInts)
                         : k == Float ? (isUnderRule(f) ? &bFloats : &commonFloats)
                         : k == Text  ? &commonTexts
                                      : nullptr;
            if (list) list->push_back({int(i), s});
        }
    }
};
const Layout &layout()
{
    static const Layout l;
    return l;
}

int fieldPos(const char *name)
{
    const auto &fs = logFields();
    for (size_t i = 0; i < fs.size(); ++i)
        if (std::strcmp(fs[i].name, name) == 0) return int(i);
    return -1;
}

constexpr const char *kMarkedNames[] = {
    "s1",   "high_temp_lim",   "low_temp_lim",   "door",   "assenza_rete", "eventi_A", "eventi_monitor", "TS1", "TS2",
    "s1_B", "high_temp_lim_B", "low_temp_lim_B", "door_B", "eventi_B",     "setpoint", "setpoint_B"};
static_assert(std::size(kMarkedNames) <= 16, "a row's marks are 16 bits");

// Slots of the fields the statistics read, resolved once.
struct StatSlots {
    static int of(const char *name) { return layout().slot[size_t(fieldPos(name))]; }
    int data = of("Data"), ts1 = of("TS1"), ts2 = of("TS2"), s1 = of("s1"), s1B = of("s1_B");
    int door = of("door"), doorB = of("door_B"), blackout = of("assenza_rete"), eventsA = of("eventi_A"),
        eventsMonitor = of("eventi_monitor"), eventsB = of("eventi_B");
};
const StatSlots &statSlots()
{
    static const StatSlots s;
    return s;
}

// Cuts to `n` characters without splitting a surrogate pair.
QString cutTo(const QString &s, int n)
{
    if (n <= 0 || s.size() <= n) return s;
    if (s.at(n - 1).isHighSurrogate()) --n;
    return s.left(n);
}

// A value quoted in an error: a text of megabytes would make a message box
// of megabytes, so at most kQuotedChars characters and how long it was.
constexpr int kQuotedChars = 80;
QString quotedValue(const QString &v)
{
    if (v.size() <= kQuotedChars) return v;
    return QStringLiteral("%1... (%2 characters)").arg(cutTo(v, kQuotedChars)).arg(v.size());
}

} // namespace

const std::vector<int> &markedFields()
{
    static const std::vector<int> fields = [] {
        std::vector<int> f;
        for (const char *n : kMarkedNames) f.push_back(fieldPos(n));
        return f;
    }();
    return fields;
}

void DecodedBlock::reserve(int capacity)
{
    const Layout &l = layout();
    ints.resize(size_t(capacity) * size_t(l.ints));
    floats.resize(size_t(capacity) * size_t(l.floats));
    texts.resize(size_t(capacity) * size_t(l.texts));
    hasB.resize(size_t(capacity));
    missing.resize(size_t(capacity));
    values.resize(size_t(capacity));
}

ReadingCopy::ReadingCopy(const QStringList &columns, const QString &table, QString fileLabel)
    : use_(size_t(columns.size()), Use::None), file_(std::move(fileLabel)), table_(table), idColumn_(-1)
{
    std::vector<QString> lower;
    for (const QString &c : columns) lower.push_back(c.toLower());
    const auto columnIndex = [&](const QString &name) {
        const QString l = name.toLower();
        for (size_t i = 0; i < lower.size(); ++i)
            if (lower[i] == l) return int(i);
        return -1;
    };
    const auto requireColumn = [&](const QString &name) {
        const int c = columnIndex(name);
        if (c < 0) throw UserError(QStringLiteral("Field '%1' not found in table '%2'").arg(name, table_));
        return c;
    };
    idColumn_ = requireColumn(QStringLiteral("id"));
    use_[size_t(idColumn_)] = Use::Value;
    const auto &fs = logFields();
    const Layout &l = layout();
    Step addressB{};
    for (size_t i = 0; i < fs.size(); ++i) {
        const LogField &f = fs[i];
        if (f.readAs == ReadAs::NotRead) continue; // assenza_rete_B: no device column feeds it
        const QString name = QString::fromLatin1(f.name);
        const bool underRule = isUnderRule(f);
        const auto &marked = markedFields();
        const auto m = std::find(marked.begin(), marked.end(), int(i));
        Step s{int(i), underRule ? columnIndex(name) : requireColumn(name), Op::Int, l.slot[i],
               -1,     m == marked.end() ? -1 : int(m - marked.begin())};
        if (f.type == FieldType::Text && f.readAs == ReadAs::Integer) s.op = Op::AddressFromInt;
        else if (f.type == FieldType::Integer && f.readAs == ReadAs::Text) s.op = Op::IntFromText;
        else if (f.readAs == ReadAs::Text) s.op = Op::Text;
        else if (f.readAs == ReadAs::Float) s.op = Op::Float;
        else if (f.readAs == ReadAs::DateTime) s.op = Op::DateTime;
        if (s.op == Op::Text || s.op == Op::AddressFromInt) {
            s.cache = int(caches_.size());
            caches_.emplace_back();
        }
        if (s.column >= 0)
            use_[size_t(s.column)] = s.op == Op::Text || s.op == Op::IntFromText ? Use::Text : Use::Value;
        if (name == QLatin1String("address_B")) addressB = s;
        else if (underRule) compartmentB_.push_back(s);
        else common_.push_back(s);
        if (name == QLatin1String("prod_code")) prodCodeStep_ = int(common_.size()) - 1;
    }
    // address_B is copied after the group-1 fields and decides the compartment-B rule.
    common_.push_back(addressB);
    addressBSlot_ = addressB.slot;
}

ReadingCopy::~ReadingCopy() = default;

void ReadingCopy::valueError(const Step &s, const char *what) const
{
    const DeviceValue &v = value(s);
    const QString shown = v.kind == DeviceValue::Kind::Blob
                              ? QStringLiteral("(%1 bytes of binary data)").arg(v.bytes.size())
                              : QLatin1Char('\'') + quotedValue(row_->valueText(s.column)) + QLatin1Char('\'');
    throw UserError(QStringLiteral("%1: row id %2, column %3: %4 is not %5")
                        .arg(file_, quotedValue(row_->valueText(idColumn_)),
                             QString::fromLatin1(logFields()[size_t(s.field)].name), shown, QLatin1String(what)));
}

int32_t ReadingCopy::readInt(const Step &s) const
{
    int64_t v = 0;
    const DeviceValue &val = value(s);
    switch (val.kind) {
    case DeviceValue::Kind::Null:
        return 0;
    case DeviceValue::Kind::Integer:
        v = val.integer;
        break;
    case DeviceValue::Kind::Real: {
        const double d = val.real;
        if (!(std::fabs(d) < 9.0e18)) valueError(s, "a 32-bit integer");
        v = int64_t(std::trunc(d));
        break;
    }
    case DeviceValue::Kind::Text: {
        const std::string_view t = val.bytes;
        if (auto i = parseInteger(t)) v = *i;
        else if (auto d = parseDecimal(t); d && std::fabs(*d) < 9.0e18) v = int64_t(std::trunc(*d));
        else valueError(s, "a number");
        break;
    }
    default:
        valueError(s, "a number");
    }
    const auto r = toInt32Bits(v);
    if (!r) valueError(s, "a 32-bit integer");
    return *r;
}

double ReadingCopy::readFloat(const Step &s) const
{
    const DeviceValue &val = value(s);
    switch (val.kind) {
    case DeviceValue::Kind::Null:
        return 0.0;
    case DeviceValue::Kind::Integer:
        return double(val.integer);
    case DeviceValue::Kind::Real: {
        // SQLite keeps infinities (a NaN it reads as null); no reading is
        // infinite, and neither JSON nor a spreadsheet can hold one.
        const double d = val.real;
        if (!std::isfinite(d)) valueError(s, "a finite number");
        return d;
    }
    case DeviceValue::Kind::Text:
        if (auto d = parseDecimal(val.bytes)) return *d;
        [[fallthrough]];
    default:
        valueError(s, "a number");
    }
}

double ReadingCopy::readDateTime(const Step &s) const
{
    const DeviceValue &val = value(s);
    std::optional<double> d;
    switch (val.kind) {
    case DeviceValue::Kind::Null:
        return 0.0;
    case DeviceValue::Kind::Integer:
        d = dateTimeFromDays(double(val.integer));
        break;
    case DeviceValue::Kind::Real:
        d = dateTimeFromDays(val.real);
        break;
    case DeviceValue::Kind::Text:
        d = dt::parseIso(val.bytes);
        break;
    default:
        break;
    }
    if (!d) valueError(s, "a date-time");
    return *d;
}

int32_t ReadingCopy::stringIndex(const QString &cut, DecodedBlock &b)
{
    const auto it = strings_.constFind(cut);
    if (it != strings_.constEnd()) return it.value();
    const int32_t i = int32_t(strings_.size());
    strings_.insert(cut, i);
    b.newStrings.push_back(cut);
    if (cut == QLatin1String("02")) code02_ = i;
    return i;
}

int32_t ReadingCopy::textIndex(const Step &s, DecodedBlock &b)
{
    TextCache &c = caches_[size_t(s.cache)];
    const std::string_view t = value(s).bytes; // null reads as empty text
    // A null text has no bytes at all (a null pointer), which memcmp may not be given.
    if (!c.valid || size_t(c.bytes.size()) != t.size() ||
        (!t.empty() && std::memcmp(c.bytes.constData(), t.data(), t.size()) != 0)) {
        c.bytes = QByteArray(t.data(), qsizetype(t.size()));
        const QString full = QString::fromUtf8(c.bytes);
        c.index = stringIndex(cutTo(full, logFields()[size_t(s.field)].size), b);
        c.valid = true;
        if (s.field == common_[size_t(prodCodeStep_)].field) lastProdCode_ = full;
    }
    return c.index;
}

int32_t ReadingCopy::addressIndex(const Step &s, int64_t v, DecodedBlock &b)
{
    TextCache &c = caches_[size_t(s.cache)];
    if (!c.valid || c.number != v) {
        c.number = v;
        c.index = stringIndex(cutTo(QString::number(v), logFields()[size_t(s.field)].size), b);
        c.valid = true;
    }
    return c.index;
}

void ReadingCopy::run(const std::vector<Step> &steps, DecodedBlock &b, int row)
{
    const Layout &l = layout();
    int32_t *ints = b.ints.data() + size_t(row) * size_t(l.ints);
    double *floats = b.floats.data() + size_t(row) * size_t(l.floats);
    int32_t *texts = b.texts.data() + size_t(row) * size_t(l.texts);
    uint16_t &missing = b.missing[size_t(row)];
    for (const Step &s : steps) {
        if (s.marked >= 0 && value(s).kind == DeviceValue::Kind::Null) missing |= uint16_t(1u << s.marked);
        switch (s.op) {
        case Op::Int:
            ints[s.slot] = readInt(s);
            break;
        case Op::Float:
            floats[s.slot] = readFloat(s);
            break;
        case Op::DateTime:
            floats[s.slot] = readDateTime(s);
            break;
        case Op::Text:
            texts[s.slot] = textIndex(s, b);
            break;
        case Op::AddressFromInt:
            texts[s.slot] = addressIndex(s, readInt(s), b);
            break;
        case Op::IntFromText:
            ints[s.slot] = textToIntOrZero(value(s).bytes);
            break;
        }
    }
}

void ReadingCopy::decode(const DeviceRow &source, DecodedBlock &b)
{
    row_ = &source;
    const Layout &l = layout();
    const int row = b.rows;
    b.missing[size_t(row)] = 0;
    run(common_, b, row);
    const bool hasB = b.texts[size_t(row) * size_t(l.texts) + size_t(addressBSlot_)] == code02_;
    if (hasB) {
        for (const Step &s : compartmentB_)
            if (s.column < 0)
                throw UserError(
                    QStringLiteral("%1: row id %2 has compartment B, but field '%3' not found in table 'log'")
                        .arg(file_, row_->valueText(idColumn_),
                             QString::fromLatin1(logFields()[size_t(s.field)].name)));
        run(compartmentB_, b, row);
    }
    const int32_t *ints = b.ints.data() + size_t(row) * size_t(l.ints);
    const double *floats = b.floats.data() + size_t(row) * size_t(l.floats);
    const StatSlots &f = statSlots();
    ReadingValues &v = b.values[size_t(row)];
    v.data = floats[f.data];
    v.ts1 = floats[f.ts1];
    v.ts2 = floats[f.ts2];
    v.s1 = floats[f.s1];
    v.door = ints[f.door];
    v.blackout = ints[f.blackout];
    v.eventsA = ints[f.eventsA];
    v.eventsMonitor = ints[f.eventsMonitor];
    // Without compartment B these fields stay null, which the statistics read as 0.
    v.s1B = hasB ? floats[f.s1B] : 0.0;
    v.doorB = hasB ? ints[f.doorB] : 0;
    v.eventsB = hasB ? ints[f.eventsB] : 0;
    b.hasB[size_t(row)] = hasB;
    ++b.rows; // only now: a row that failed half-way is not part of the block
}

void appendBlock(const DecodedBlock &b, std::vector<QString> &strings, MemTable &log)
{
    strings.insert(strings.end(), b.newStrings.begin(), b.newStrings.end());
    const Layout &l = layout();
    // Field by field over the block's rows: the same values as row by row,
    // without a call per value.
    log.appendRows(b.rows, [&](ColumnStore &s, int first) {
        const auto ints = [&](const auto &fields, const uint8_t *only) {
            for (const auto &[f, slot] : fields)
                s.setIntColumn(f, first, b.rows, b.ints.data() + slot, size_t(l.ints), only);
        };
        const auto floats = [&](const auto &fields, const uint8_t *only) {
            for (const auto &[f, slot] : fields)
                s.setFloatColumn(f, first, b.rows, b.floats.data() + slot, size_t(l.floats), only);
        };
        ints(l.commonInts, nullptr);
        floats(l.commonFloats, nullptr);
        for (const auto &[f, slot] : l.commonTexts)
            s.setTextColumn(f, first, b.rows, b.texts.data() + slot, size_t(l.texts), strings);
        ints(l.bInts, b.hasB.data());
        floats(l.bFloats, b.hasB.data());
        // Set after the values, which would end a mark.
        for (int r = 0; r < b.rows; ++r)
            if (const uint16_t m = b.missing[size_t(r)]) [[unlikely]]
                for (size_t k = 0; k < markedFields().size(); ++k)
                    if (m >> k & 1u) s.setMissing(first + r, markedFields()[k]);
    });
}

} // namespace gl::devicelog
