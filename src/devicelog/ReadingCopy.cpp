#include "ReadingCopy.h"

#include "DeviceValues.h"
#include "Errors.h"
#include "LogTable.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <string_view>

namespace gl::devicelog {

namespace {

int fieldPos(const char *name)
{
    const auto &fs = logFields();
    for (size_t i = 0; i < fs.size(); ++i)
        if (std::strcmp(fs[i].name, name) == 0) return int(i);
    return -1;
}

// Field positions the statistics read, resolved once.
struct StatFields {
    int data = fieldPos("Data"), ts1 = fieldPos("TS1"), ts2 = fieldPos("TS2"), s1 = fieldPos("s1"),
        s1B = fieldPos("s1_B"), door = fieldPos("door"), doorB = fieldPos("door_B"),
        blackout = fieldPos("assenza_rete"), eventsA = fieldPos("eventi_A"),
        eventsMonitor = fieldPos("eventi_monitor"), eventsB = fieldPos("eventi_B");
};
const StatFields &statFields()
{
    static const StatFields s;
    return s;
}

std::string_view textOf(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}
std::string_view textOf(sqlite3_stmt *st, int c) { return textOf(sqlite3_column_value(st, c)); }

// Cuts to `n` characters without splitting a surrogate pair.
QString cutTo(const QString &s, int n)
{
    if (n <= 0 || s.size() <= n) return s;
    if (s.at(n - 1).isHighSurrogate()) --n;
    return s.left(n);
}

} // namespace

ReadingCopy::ReadingCopy(const sql::TableReader &reader, QString fileLabel)
    : st_(reader.stmt()), file_(std::move(fileLabel)), idColumn_(reader.requireColumn(QStringLiteral("id")))
{
    const auto &fs = logFields();
    ints_.assign(fs.size(), 0);
    floats_.assign(fs.size(), 0.0);
    for (size_t i = 0; i < fs.size(); ++i) {
        const LogField &f = fs[i];
        if (f.readAs == ReadAs::NotRead) continue; // assenza_rete_B: no device column feeds it
        const QString name = QString::fromLatin1(f.name);
        const bool underRule = f.group == 2 && name != QLatin1String("address_B");
        Step s{int(i), underRule ? reader.columnIndex(name) : reader.requireColumn(name), Op::Int, -1};
        if (f.type == FieldType::Text && f.readAs == ReadAs::Integer) s.op = Op::AddressFromInt;
        else if (f.type == FieldType::Integer && f.readAs == ReadAs::Text) s.op = Op::IntFromText;
        else if (f.readAs == ReadAs::Text) s.op = Op::Text;
        else if (f.readAs == ReadAs::Float) s.op = Op::Float;
        else if (f.readAs == ReadAs::DateTime) s.op = Op::DateTime;
        if (s.op == Op::Text || s.op == Op::AddressFromInt) {
            s.cache = int(caches_.size());
            caches_.emplace_back();
            if (name == QLatin1String("prod_code")) prodCodeCache_ = s.cache;
        }
        if (name == QLatin1String("address_B")) addressB_ = s;
        else if (underRule) compartmentB_.push_back(s);
        else common_.push_back(s);
    }
}

ReadingCopy::~ReadingCopy() = default;

void ReadingCopy::valueError(const Step &s, const char *what) const
{
    QString value;
    sqlite3_value *v = sqlite3_column_value(st_, s.column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_BLOB: value = QStringLiteral("(%1 bytes of binary data)").arg(sqlite3_value_bytes(v)); break;
    default: {
        const std::string_view t = textOf(v);
        value = QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
    }
    const std::string_view id = textOf(st_, idColumn_);
    throw UserError(QStringLiteral("%1: row id %2, column %3: '%4' is not %5")
                        .arg(file_, QString::fromUtf8(id.data(), qsizetype(id.size())),
                             QString::fromLatin1(logFields()[size_t(s.field)].name), value, QLatin1String(what)));
}

int32_t ReadingCopy::readInt(const Step &s) const
{
    int64_t v = 0;
    sqlite3_value *val = sqlite3_column_value(st_, s.column);
    switch (sqlite3_value_type(val)) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER: v = sqlite3_value_int64(val); break;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(val);
        if (!(std::fabs(d) < 9.0e18)) valueError(s, "a 32-bit integer");
        v = int64_t(std::trunc(d));
        break;
    }
    case SQLITE_TEXT: {
        const std::string_view t = textOf(val);
        if (auto i = parseInteger(t)) v = *i;
        else if (auto d = parseDecimal(t); d && std::fabs(*d) < 9.0e18) v = int64_t(std::trunc(*d));
        else valueError(s, "a number");
        break;
    }
    default: valueError(s, "a number");
    }
    const auto r = toInt32Bits(v);
    if (!r) valueError(s, "a 32-bit integer");
    return *r;
}

double ReadingCopy::readFloat(const Step &s) const
{
    sqlite3_value *val = sqlite3_column_value(st_, s.column);
    switch (sqlite3_value_type(val)) {
    case SQLITE_NULL: return 0.0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return sqlite3_value_double(val);
    case SQLITE_TEXT:
        if (auto d = parseDecimal(textOf(val))) return *d;
        [[fallthrough]];
    default: valueError(s, "a number");
    }
}

const ReadingCopy::TextCache &ReadingCopy::readText(const Step &s)
{
    TextCache &c = caches_[size_t(s.cache)];
    const std::string_view t = textOf(st_, s.column); // null reads as empty text
    if (!c.valid || size_t(c.bytes.size()) != t.size() || std::memcmp(c.bytes.constData(), t.data(), t.size()) != 0) {
        c.bytes = QByteArray(t.data(), qsizetype(t.size()));
        c.full = QString::fromUtf8(c.bytes);
        c.cut = cutTo(c.full, logFields()[size_t(s.field)].size);
        c.valid = true;
    }
    return c;
}

const ReadingCopy::TextCache &ReadingCopy::addressText(const Step &s, int64_t v)
{
    TextCache &c = caches_[size_t(s.cache)];
    if (!c.valid || c.number != v) {
        c.number = v;
        c.full = QString::number(v);
        c.cut = cutTo(c.full, logFields()[size_t(s.field)].size);
        c.valid = true;
    }
    return c;
}

void ReadingCopy::run(const std::vector<Step> &steps, MemTable &log)
{
    for (const Step &s : steps) {
        switch (s.op) {
        case Op::Int: {
            const int32_t v = readInt(s);
            ints_[size_t(s.field)] = v;
            log.setInt(s.field, v);
            break;
        }
        case Op::Float: {
            const double v = readFloat(s);
            floats_[size_t(s.field)] = v;
            log.setFloat(s.field, v);
            break;
        }
        case Op::DateTime: {
            double v = 0.0;
            sqlite3_value *val = sqlite3_column_value(st_, s.column);
            switch (sqlite3_value_type(val)) {
            case SQLITE_NULL: break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT: {
                const auto d = dateTimeFromDays(sqlite3_value_double(val));
                if (!d) valueError(s, "a date-time");
                v = *d;
                break;
            }
            case SQLITE_TEXT: {
                const auto d = parseIsoDateTime(textOf(val));
                if (!d) valueError(s, "a date-time");
                v = *d;
                break;
            }
            default: valueError(s, "a date-time");
            }
            floats_[size_t(s.field)] = v;
            log.setFloat(s.field, v);
            break;
        }
        case Op::Text: log.setText(s.field, readText(s).cut); break;
        case Op::AddressFromInt: log.setText(s.field, addressText(s, readInt(s)).cut); break;
        case Op::IntFromText: {
            const int32_t v = textToIntOrZero(textOf(st_, s.column));
            ints_[size_t(s.field)] = v;
            log.setInt(s.field, v);
            break;
        }
        }
    }
}

bool ReadingCopy::copy(MemTable &log, ReadingValues &out)
{
    run(common_, log);
    const TextCache &b = readText(addressB_);
    log.setText(addressB_.field, b.cut);
    const bool hasB = b.cut == QLatin1String("02");
    if (hasB) {
        for (const Step &s : compartmentB_)
            if (s.column < 0)
                throw UserError(QStringLiteral("%1: row id %2 has compartment B, but field '%3' not found in table 'log'")
                                    .arg(file_, QString::fromUtf8(textOf(st_, idColumn_).data()),
                                         QString::fromLatin1(logFields()[size_t(s.field)].name)));
        run(compartmentB_, log);
    }
    if (prodCodeCache_ >= 0) lastProdCode_ = caches_[size_t(prodCodeCache_)].full;

    const StatFields &f = statFields();
    out.data = floats_[size_t(f.data)];
    out.ts1 = floats_[size_t(f.ts1)];
    out.ts2 = floats_[size_t(f.ts2)];
    out.s1 = floats_[size_t(f.s1)];
    out.door = ints_[size_t(f.door)];
    out.blackout = ints_[size_t(f.blackout)];
    out.eventsA = ints_[size_t(f.eventsA)];
    out.eventsMonitor = ints_[size_t(f.eventsMonitor)];
    // Without compartment B these fields stay null, which the statistics read as 0.
    out.s1B = hasB ? floats_[size_t(f.s1B)] : 0.0;
    out.doorB = hasB ? ints_[size_t(f.doorB)] : 0;
    out.eventsB = hasB ? ints_[size_t(f.eventsB)] : 0;
    return hasB;
}

} // namespace gl::devicelog
