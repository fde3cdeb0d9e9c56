#pragma once
// The reading copy: one row of a device `log` table becomes one row of
// cdsLog, with the value rules of the log record (nulls as 0 / zero
// date-time / empty text, `address` as decimal text, `stato_IO_A` from text,
// `address_B` as it is, the compartment-B columns only when `address_B` is "02").
#include "MemTable.h"
#include "Sqlite.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace gl::devicelog {

// What the per-reading statistics need from a copied reading, nulls as 0.
struct ReadingValues {
    double data = 0, ts1 = 0, ts2 = 0, s1 = 0, s1B = 0;
    int32_t door = 0, doorB = 0, blackout = 0, eventsA = 0, eventsMonitor = 0, eventsB = 0;
};

class ReadingCopy {
public:
    // Resolves every column of `reader`'s statement once; throws UserError
    // when a column the copy always needs is missing. `fileLabel` names the
    // file in value errors.
    ReadingCopy(const sql::TableReader &reader, QString fileLabel);
    ~ReadingCopy();

    // Copies the reader's current row into the row `log` has just appended.
    // Returns true when the compartment-B rule applied. Throws UserError
    // naming file, row id, column and value for a value the column's type
    // cannot take (or a compartment-B column missing from the file).
    bool copy(MemTable &log, ReadingValues &out);

    // `prod_code` of the last copied row as the device holds it (not cut).
    const QString &lastProdCode() const { return lastProdCode_; }

private:
    enum class Op : uint8_t { Int, Float, DateTime, Text, AddressFromInt, IntFromText };
    struct Step {
        int field;   // cdsLog field (same position as in logFields())
        int column;  // statement column, -1 when the file lacks it
        Op op;
        int cache;   // text cache slot, -1 when none
    };
    struct TextCache {
        QByteArray bytes;   // device bytes last seen
        QString full;       // as text
        QString cut;        // cut to the field's length
        int64_t number = 0; // for `address`: the integer last seen
        bool valid = false;
    };

    void run(const std::vector<Step> &steps, MemTable &log);
    [[noreturn]] void valueError(const Step &s, const char *what) const;
    int32_t readInt(const Step &s) const;
    double readFloat(const Step &s) const;
    const TextCache &readText(const Step &s);
    const TextCache &addressText(const Step &s, int64_t v);

    sqlite3_stmt *st_;
    QString file_;
    int idColumn_;
    std::vector<Step> common_;  // key, time, compartment A, cabinet, monitor
    Step addressB_;
    std::vector<Step> compartmentB_;
    std::vector<TextCache> caches_;
    std::vector<int32_t> ints_;    // this row's integer values by field
    std::vector<double> floats_;   // this row's float / date-time values by field
    QString lastProdCode_;
    int prodCodeCache_ = -1;
};

} // namespace gl::devicelog
