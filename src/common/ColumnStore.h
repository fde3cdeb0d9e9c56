#pragma once
// The column store: the values of a table's storage rows, kept by column,
// with nulls and the conversions between the field types. It knows nothing
// of a cursor, an edit state or an order of rows; MemTable builds those on it.
//
// Storage is by column, in chunks of up to 64K rows (the first chunk starts
// small and doubles, so small tables stay small; a store past it takes its
// further chunks whole, so a big column copies no more than its first).
// Integer columns adapt their width per chunk (1, 2 or 4 bytes) while their
// values fit: relays, doors and flags stay one byte; float columns hold
// 2-byte tenths while their values are exactly that (readings with one
// decimal), 2-byte hundredths while they are that within +-327.67 (run
// times, probes with two decimals), 4-byte seconds while they are date-times
// in whole seconds within 68 years of the chunk's first (a device's time of
// reading), else plain doubles; each reads back bit for bit. Text columns hold codes into a per-column
// dictionary, since log texts (product code, addresses) repeat on every row.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <span>
#include <vector>

namespace gl {

enum class FieldType { Integer, Float, Currency, DateTime, Date, Text };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Integer;
    int size = 0;         // maximum length of a text field
    int group = 0;        // classification only (log table: 0 key/time, 1 A and monitor, 2 B)
    QString displayLabel; // empty: the field name is the label
    QString label() const { return displayLabel.isEmpty() ? name : displayLabel; }
    bool isNumeric() const { return type != FieldType::Text; }
    bool isDateLike() const { return type == FieldType::DateTime || type == FieldType::Date; }
};

class ColumnStore {
public:
    // One column per field, of the field's type (and size, for a text field).
    explicit ColumnStore(std::span<const FieldDef> fields);
    ~ColumnStore();
    ColumnStore(ColumnStore &&) noexcept;
    ColumnStore &operator=(ColumnStore &&) noexcept;

    int columnCount() const;
    int rows() const { return rows_; }

    // ---- rows ----
    int appendRow();              // a new last row with every value null; returns its number
    void removeLastRow();         // its values go back to null, ready for the next appendRow()
    void removeRowsFrom(int row); // every row from `row` on, as removeLastRow() would
    void clear();                 // no rows, and the memory given back
    // Every full chunk not looked at yet gives back the null bits of each
    // column none of whose values in it is null (most log columns have
    // none): for loaders, once a block of rows is filled. Values, nulls
    // and reads stay as they are; a later null takes the bits back.
    void settleNulls();

    // ---- writing a row below rows() ----
    void setInt(int row, int f, int32_t v);
    void setFloat(int row, int f, double v); // Date keeps whole days
    // Cut to the field's size; UserError when a numeric field gets no number.
    void setText(int row, int f, const QString &v);
    void setNull(int row, int f);
    // By the variant's type: integers, doubles, QDate and QDateTime (as days
    // since 30/12/1899), anything else as text; a null variant clears.
    void setValue(int row, int f, const QVariant &v);
    // fields[k] gets values[k] exactly as setFloat / setInt would set it,
    // without a call per field. Both spans have the same length.
    void setFloats(int row, std::span<const int> fields, std::span<const double> values);
    void setInts(int row, std::span<const int> fields, std::span<const int32_t> values);

    // The same for one field of rows firstRow .. firstRow + count - 1, the
    // k-th from values[k * stride] (rows whose only[k] is 0 left as they
    // are, when `only` is given): for loaders that hand over rows in blocks.
    void setIntColumn(int f, int firstRow, int count, const int32_t *values, size_t stride, const uint8_t *only);
    void setFloatColumn(int f, int firstRow, int count, const double *values, size_t stride, const uint8_t *only);
    // A text field's rows from texts[indexes[k * stride]], as setText would set them.
    void setTextColumn(int f, int firstRow, int count, const int32_t *indexes, size_t stride,
                       std::span<const QString> texts);

    // ---- reading (nulls read as 0 / empty text / a null variant) ----
    bool isNull(int row, int f) const;
    int32_t intAt(int row, int f) const;    // floats truncated toward zero, saturated; NaN as 0
    double floatAt(int row, int f) const;   // integers widened
    QString textAt(int row, int f) const;   // numbers in their plain text
    QVariant valueAt(int row, int f) const; // null, int, double (date-times as days) or text

    // ---- reading one field of a stretch of rows ----
    // out[k] = the value at row firstRow + k (k < count) as floatAt / intAt give
    // it, or `ifNull` where the value is null (or the row is past the store);
    // chunk by chunk, without a call per value.
    void readFloats(int f, int firstRow, int count, double *out, double ifNull) const;
    void readInts(int f, int firstRow, int count, int32_t *out, int32_t ifNull) const;
    // The same stretch of a float field as whole tenths (out[k] * 10 times the
    // value, `ifNull` where null), straight from storage with no conversion;
    // false, with `out` unspecified, when some value of the stretch is not held
    // as tenths (readFloats reads those).
    bool readTenths(int f, int firstRow, int count, int16_t *out, int16_t ifNull) const;
    // out[k] = 1 when the text at row firstRow + k equals `text` exactly (a null never does).
    void readTextEquals(int f, int firstRow, int count, const QString &text, uint8_t *out) const;

    // ---- values that stand in for a missing one ----
    // A copy rule may store a value where its source had none (a null read
    // as 0): views, sums and sorts take that value like any other, while a
    // reader that must not mistake the stand-in for a reading asks here.
    // Setting the field again, or to null, ends the mark.
    void setMissing(int row, int f);      // the value now at (row, f) stands in for a missing one
    bool isMissing(int row, int f) const; // null, or a stand-in
    // out[k] = ifMissing where the value at row firstRow + k is a stand-in
    // (nulls are left alone: the read that filled `out` put its ifNull there).
    void maskMissing(int f, int firstRow, int count, double *out, double ifMissing) const;
    void maskMissing(int f, int firstRow, int count, int16_t *out, int16_t ifMissing) const;
    void maskMissing(int f, int firstRow, int count, int32_t *out, int32_t ifMissing) const;

    // ---- comparing (nulls before every value) ----
    // Whether row a comes before row b on `fields`, the first that differs deciding.
    bool rowLess(std::span<const int> fields, int a, int b) const;
    // `rows` in the order of `fields`; rows with equal values keep their order.
    void sortRows(std::span<int32_t> rows, std::span<const int> fields) const;
    // <0, 0, >0 as `key` is before, equal to or after the row's value of f.
    // Key values may be numbers, texts, QDate or QDateTime; a key that is no
    // number sorts after every number of a numeric column.
    int compareKey(int f, const QVariant &key, int row) const;
    // The index in `rows` of the first row whose value of f equals v (a null
    // variant finds a null); -1 when none does.
    qsizetype find(int f, const QVariant &v, std::span<const int32_t> rows) const;

    // `v` as whole tenths when t / 10.0 gives back exactly `v` (not NaN, not
    // -0, within +-3276.7): the values a float chunk keeps in 2 bytes.
    static bool asTenths(double v, int16_t *out);

    // Bytes held by the columns (for the benchmarks).
    size_t bytes() const;

private:
    struct Column;
    std::vector<Column> cols_;
    int rows_ = 0;       // storage rows
    int room_ = 0;       // rows every column has room for; the slots past rows_ are null
    size_t settled_ = 0; // the chunks settleNulls() has looked at
    void makeRoom(int row);
    template <class T>
    void maskMissingAs(int f, int firstRow, int count, T *out, T ifMissing) const;
};

} // namespace gl
