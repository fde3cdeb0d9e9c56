#include "ReadingCopy.h"

#include "DateTime.h"
#include "DeviceValues.h"
#include "Errors.h"
#include "LogTable.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <string_view>

namespace gl::devicelog {

namespace {

// address_B belongs to group 2 but is exempt, because it must be read on every row to decide
// whether the rest of the group applies.
bool isUnderRule(const LogField &f) { return f.group == 2 && std::strcmp(f.name, "address_B") != 0; }

// Where each field of cdsLog sits in a decoded row: its kind of slot and the
// slot's number. The same for every file.
struct Layout {
    enum Kind { Int, Float, Text, None };
    std::vector<Kind> kind;
    std::vector<int> slot;
    // Slots per row of each kind, so the integers of row r start at r * ints.
    int ints = 0, floats = 0, texts = 0;
    // Fields to set, per kind, for every row and for rows with compartment B.
    std::vector<std::pair<int, int>> commonInts, commonFloats, commonTexts, bInts, bFloats;

    Layout()
    {
        const auto &fs = logFields();
        // Slots are numbered per kind in table order: "id" is field 0 in integer slot 0, "Data"
        // field 1 in float slot 0, "Ora" field 2 in integer slot 1, and "address" field 5 in text
        // slot 0. A date-time shares the float slots.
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
            // A field that is not read has no list, so appendBlock never sets it.
            if (list) list->push_back({int(i), s});
        }
    }
};
const Layout &layout()
{
    // Worker threads and the posting thread share this object; a static local is initialised once
    // even when several threads arrive together, and it is constant afterwards.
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
    // The name must be in logFields() and must be a field that is read, since -1 is not a usable
    // index or slot.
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

std::string_view textOf(sqlite3_value *v)
{
    // The text is asked for before the byte count because the conversion to text can change the
    // length. The view points into SQLite's memory and must be used before the statement moves on.
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}
QString qtext(std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); }

// Cuts to `n` characters without splitting a surrogate pair.
QString cutTo(const QString &s, int n)
{
    // A limit of 0 or less means no limit.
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

ReadingCopy::ReadingCopy(const sql::TableReader &reader, QString fileLabel)
    : st_(reader.stmt()), file_(std::move(fileLabel)), idColumn_(reader.requireColumn(QStringLiteral("id")))
{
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
        Step s{int(i),  underRule ? reader.columnIndex(name) : reader.requireColumn(name),
               Op::Int, l.slot[i],
               -1,      m == marked.end() ? -1 : int(m - marked.begin())};
        if (f.type == FieldType::Text && f.readAs == ReadAs::Integer) s.op = Op::AddressFromInt;
        else if (f.type == FieldType::Integer && f.readAs == ReadAs::Text) s.op = Op::IntFromText;
        else if (f.readAs == ReadAs::Text) s.op = Op::Text;
        else if (f.readAs == ReadAs::Float) s.op = Op::Float;
        else if (f.readAs == ReadAs::DateTime) s.op = Op::DateTime;
        if (s.op == Op::Text || s.op == Op::AddressFromInt) {
            s.cache = int(caches_.size());
            caches_.emplace_back();
        }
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

// Always throws, which is why the readers below have no return after calling it. `what` completes
// the sentence "... is not ...".
void ReadingCopy::valueError(const Step &s, const char *what) const
{
    sqlite3_value *v = sqlite3_column_value(st_, s.column);
    const QString value = sqlite3_value_type(v) == SQLITE_BLOB
                              ? QStringLiteral("(%1 bytes of binary data)").arg(sqlite3_value_bytes(v))
                              : QLatin1Char('\'') + quotedValue(qtext(textOf(v))) + QLatin1Char('\'');
    throw UserError(QStringLiteral("%1: row id %2, column %3: %4 is not %5")
                        .arg(file_, quotedValue(qtext(textOf(sqlite3_column_value(st_, idColumn_)))),
                             QString::fromLatin1(logFields()[size_t(s.field)].name), value, QLatin1String(what)));
}

// Null counts as 0, and fractions are cut toward zero: 3.9 gives 3 and -3.9 gives -3. Binary data
// and text that is not a number end in an error.
int32_t ReadingCopy::readInt(const Step &s) const
{
    int64_t v = 0;
    sqlite3_value *val = sqlite3_column_value(st_, s.column);
    switch (sqlite3_value_type(val)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
        v = sqlite3_value_int64(val);
        break;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(val);
        // Written as a negation so that NaN fails too. The bound lies below 2^63 (about 9.22e18),
        // so the conversion to int64_t is defined.
        if (!(std::fabs(d) < 9.0e18)) valueError(s, "a 32-bit integer");
        v = int64_t(std::trunc(d));
        break;
    }
    case SQLITE_TEXT: {
        const std::string_view t = textOf(val);
        // Integers are tried first, so a long one is not rounded by passing through a double.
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
    sqlite3_value *val = sqlite3_column_value(st_, s.column);
    switch (sqlite3_value_type(val)) {
    case SQLITE_NULL:
        return 0.0;
    case SQLITE_INTEGER:
        return sqlite3_value_double(val);
    case SQLITE_FLOAT: {
        // SQLite keeps infinities (a NaN it reads as null); no reading is
        // infinite, and neither JSON nor a spreadsheet can hold one.
        const double d = sqlite3_value_double(val);
        if (!std::isfinite(d)) valueError(s, "a finite number");
        return d;
    }
    case SQLITE_TEXT:
        // Text that does not parse falls into the default case and is reported just like binary
        // data.
        if (auto d = parseDecimal(textOf(val))) return *d;
        [[fallthrough]];
    default:
        valueError(s, "a number");
    }
}

double ReadingCopy::readDateTime(const Step &s) const
{
    sqlite3_value *val = sqlite3_column_value(st_, s.column);
    std::optional<double> d;
    switch (sqlite3_value_type(val)) {
    case SQLITE_NULL:
        return 0.0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        d = dateTimeFromDays(sqlite3_value_double(val));
        break;
    case SQLITE_TEXT:
        d = dt::parseIso(textOf(val));
        break;
    default:
        break;
    }
    // Reached with no value for binary data as well as for a number or text that the conversion
    // refused.
    if (!d) valueError(s, "a date-time");
    return *d;
}

int32_t ReadingCopy::stringIndex(const QString &cut, DecodedBlock &b)
{
    const auto it = strings_.constFind(cut);
    if (it != strings_.constEnd()) return it.value();
    // The index is the count before insertion, and newStrings grows in the same order. If the
    // first block brings three strings (0 to 2), the next new one gets 3, which is where
    // appendBlock will place it.
    const int32_t i = int32_t(strings_.size());
    strings_.insert(cut, i);
    b.newStrings.push_back(cut);
    // Remembering the index lets decode test for compartment B with one integer comparison. All
    // text fields share the numbering, so it does not matter which of them brings "02" first.
    if (cut == QLatin1String("02")) code02_ = i;
    return i;
}

// Each text step remembers its previous value, so a column that repeats from row to row costs one
// byte comparison instead of a UTF-8 decode and a lookup.
int32_t ReadingCopy::textIndex(const Step &s, DecodedBlock &b)
{
    TextCache &c = caches_[size_t(s.cache)];
    const std::string_view t = textOf(sqlite3_column_value(st_, s.column)); // null reads as empty text
    // A null text has no bytes at all (a null pointer), which memcmp may not be given.
    if (!c.valid || size_t(c.bytes.size()) != t.size() ||
        (!t.empty() && std::memcmp(c.bytes.constData(), t.data(), t.size()) != 0)) {
        c.bytes = QByteArray(t.data(), qsizetype(t.size()));
        const QString full = QString::fromUtf8(c.bytes);
        c.index = stringIndex(cutTo(full, logFields()[size_t(s.field)].size), b);
        c.valid = true;
        // The product code is kept at full length, although the table gets the cut one. Updating
        // it only on a change is enough, as an unchanged value leaves it correct.
        if (s.field == common_[size_t(prodCodeStep_)].field) lastProdCode_ = full;
    }
    return c.index;
}

int32_t ReadingCopy::addressIndex(const Step &s, int64_t v, DecodedBlock &b)
{
    TextCache &c = caches_[size_t(s.cache)];
    if (!c.valid || c.number != v) {
        c.number = v;
        // Cut to the field's length like other text: with a limit of 3, the number 1234 is stored
        // as "123".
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
        if (s.marked >= 0 && sqlite3_column_type(st_, s.column) == SQLITE_NULL) missing |= uint16_t(1u << s.marked);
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
            ints[s.slot] = textToIntOrZero(textOf(sqlite3_column_value(st_, s.column)));
            break;
        }
    }
}

void ReadingCopy::decode(DecodedBlock &b)
{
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
                        .arg(file_, qtext(textOf(sqlite3_column_value(st_, idColumn_))),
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
    for (int r = 0; r < b.rows; ++r) {
        const int32_t *ints = b.ints.data() + size_t(r) * size_t(l.ints);
        const double *floats = b.floats.data() + size_t(r) * size_t(l.floats);
        const int32_t *texts = b.texts.data() + size_t(r) * size_t(l.texts);
        log.append();
        for (const auto &[f, s] : l.commonInts) log.setInt(f, ints[s]);
        for (const auto &[f, s] : l.commonFloats) log.setFloat(f, floats[s]);
        for (const auto &[f, s] : l.commonTexts) log.setText(f, strings[size_t(texts[s])]);
        if (b.hasB[size_t(r)]) {
            for (const auto &[f, s] : l.bInts) log.setInt(f, ints[s]);
            for (const auto &[f, s] : l.bFloats) log.setFloat(f, floats[s]);
        }
        // Set after the values, which would end a mark.
        if (const uint16_t m = b.missing[size_t(r)]) [[unlikely]]
            for (size_t k = 0; k < markedFields().size(); ++k)
                if (m >> k & 1u) log.setMissing(markedFields()[k]);
        log.post();
    }
}

} // namespace gl::devicelog
