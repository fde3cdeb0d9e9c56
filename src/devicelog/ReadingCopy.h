#pragma once
// The reading copy: one row of a device `log` table becomes one row of
// cdsLog, with the value rules of the log record (nulls as 0 / zero
// date-time / empty text, `address` as decimal text, `stato_IO_A` from text,
// `address_B` as it is, the compartment-B columns only when `address_B` is "02").
//
// It runs in two halves so that files can be read on other threads while
// the rows are posted in order on the caller's: ReadingCopy decodes device
// rows into a DecodedBlock (no table involved), appendBlock() appends a
// block's rows to cdsLog. The rows come from a log source (LogSource.h) as
// plain values, so the rules are the same whatever file a row was read from.
#include "MemTable.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

namespace gl::devicelog {

// What the per-reading statistics need from a copied reading, nulls as 0.
struct ReadingValues {
    double data = 0, ts1 = 0, ts2 = 0, s1 = 0, s1B = 0;
    int32_t door = 0, doorB = 0, blackout = 0, eventsA = 0, eventsMonitor = 0, eventsB = 0;
};

// Decoded rows of one file, in reading order: per row one slot for each
// integer, float (and date-time) and text field of cdsLog. Texts are
// indexes into the file's strings, of which the block brings the new ones.
struct DecodedBlock {
    int rows = 0;
    std::vector<int32_t> ints;
    std::vector<double> floats;
    std::vector<int32_t> texts;
    std::vector<uint8_t> hasB; // the compartment-B rule applied
    // Per row, bit k: field markedFields()[k] was null in the device file (and holds 0).
    std::vector<uint16_t> missing;
    std::vector<ReadingValues> values;
    std::vector<QString> newStrings; // the file's strings first used in this block

    void reserve(int capacity);
    int capacity() const { return int(hasB.size()); }
};

// The fields whose device nulls cdsLog keeps apart from a real 0 (as
// MemTable::setMissing stand-ins): what the evidence, the chart and the
// report read as readings, limits and states. The copy still stores the 0.
const std::vector<int> &markedFields();

// One value of a device row as a source hands it over.
struct DeviceValue {
    enum class Kind : uint8_t { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    int64_t integer = 0; // Integer
    double real = 0;     // Real
    // Text (UTF-8) and Blob: the bytes. For a column the copy reads as text
    // (Use::Text), also the text of a number, as the source writes it as
    // text (none for a null).
    std::string_view bytes;
};

// A source's current row: a value per column of the source's table, filled
// for the columns the copy reads (ReadingCopy::columnUse()).
class DeviceRow {
public:
    virtual ~DeviceRow() = default;
    std::vector<DeviceValue> values;
    // The value of `column` as text, for an error message that quotes it.
    virtual QString valueText(int column) const = 0;
};

class ReadingCopy {
public:
    // How a source fills a column of its rows for the copy: not at all, the
    // value, or the value with its text (DeviceValue::bytes).
    enum class Use : uint8_t { None, Value, Text };

    // Resolves every field of cdsLog to one of `columns` (the source's table
    // `table`, names matched ignoring case) once; throws UserError when a
    // column the copy always needs is missing. `fileLabel` names the file in
    // value errors.
    ReadingCopy(const QStringList &columns, const QString &table, QString fileLabel);
    ~ReadingCopy();

    // Per column of the source's table, what the copy reads of it.
    const std::vector<Use> &columnUse() const { return use_; }

    // Decodes `row` as row `block.rows` of the block (which must have room)
    // and counts it. Throws UserError naming file, row id, column and value
    // for a value the column's type cannot take (or a compartment-B column
    // missing from the file); the block is then unchanged.
    void decode(const DeviceRow &row, DecodedBlock &block);

    // `prod_code` of the last decoded row as the device holds it (not cut).
    const QString &lastProdCode() const { return lastProdCode_; }

private:
    enum class Op : uint8_t { Int, Float, DateTime, Text, AddressFromInt, IntFromText };
    struct Step {
        int field;  // cdsLog field (same position as in logFields())
        int column; // statement column, -1 when the file lacks it
        Op op;
        int slot;   // slot in the block's ints, floats or texts of a row
        int cache;  // text cache slot, -1 when none
        int marked; // bit in DecodedBlock::missing, -1 when the field is not marked
    };
    struct TextCache {
        QByteArray bytes;   // device bytes last seen
        int64_t number = 0; // for `address`: the integer last seen
        int32_t index = -1; // the file string the cut text is
        bool valid = false;
    };

    void run(const std::vector<Step> &steps, DecodedBlock &b, int row);
    [[noreturn]] void valueError(const Step &s, const char *what) const;
    int32_t readInt(const Step &s) const;
    double readFloat(const Step &s) const;
    double readDateTime(const Step &s) const;
    int32_t stringIndex(const QString &cut, DecodedBlock &b);
    int32_t textIndex(const Step &s, DecodedBlock &b);
    int32_t addressIndex(const Step &s, int64_t v, DecodedBlock &b);

    const DeviceValue &value(const Step &s) const { return row_->values[size_t(s.column)]; }

    const DeviceRow *row_ = nullptr; // the row being decoded
    std::vector<Use> use_;
    QString file_, table_;
    int idColumn_;
    std::vector<Step> common_; // key, time, compartment A, cabinet, monitor, address_B last
    std::vector<Step> compartmentB_;
    std::vector<TextCache> caches_;
    QHash<QString, int32_t> strings_; // the file's strings
    QString lastProdCode_;
    int prodCodeStep_ = -1;
    int addressBSlot_ = -1;
    int32_t code02_ = -2; // the file string "02", once met
};

// Appends the block's rows to `log`, posting each (`log` must be in browse
// state); `strings` are the file's strings, to which it adds the block's new ones.
void appendBlock(const DecodedBlock &block, std::vector<QString> &strings, MemTable &log);

} // namespace gl::devicelog
