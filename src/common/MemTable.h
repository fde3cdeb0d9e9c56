#pragma once
// The in-memory table: ordered rows of named, typed fields with nulls, a
// cursor, append/edit/post, an active index, find-nearest and locate, and
// counted suspension of view updates.
//
// The values live in a ColumnStore (see there for how they are kept). The
// index is a vector of storage row numbers kept in key order; rows appended
// in key order only extend it, and an out-of-order append just marks it for
// one stable sort before the next positional use, so loading files newest
// first stays cheap.
#include "ColumnStore.h"

#include <QHash>
#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace gl {

class MemTable : public QObject {
    Q_OBJECT
public:
    enum class State { Browse, Insert, Edit };

    MemTable(QString name, std::vector<FieldDef> fields, QObject *parent = nullptr);
    ~MemTable() override;

    // ---- schema ----
    const QString &name() const { return name_; }
    int fieldCount() const { return int(fields_.size()); }
    const FieldDef &field(int f) const { return fields_[size_t(f)]; }
    int fieldIndex(QStringView name) const;            // letter case ignored; -1 when absent
    int fieldByName(QStringView name) const;           // letter case ignored; throws UserError when absent
    void setDisplayLabel(int f, const QString &label); // the caption views show (fieldLabelChanged)

    // Active index over one or more fields (all ascending). An empty list
    // means no index: rows stay in the order they were appended.
    void setIndex(const QStringList &fields, const QString &indexName = {});
    const QString &indexName() const { return indexName_; }
    const std::vector<int> &indexFields() const { return indexFields_; }

    // ---- content and cursor ----
    int recordCount() const { return int(order_.size()); }
    void empty();
    // Takes back every row appended since the table had `rows` storage rows
    // (an import undoing a file it must not have read); the cursor goes to
    // the last storage row left, where its post left it.
    void removeRowsFrom(int rows);
    void reserve(int rows);
    // The rows, index order and cursor of `other`, a table of the same
    // fields filled apart (on another thread, say), become this table's; it
    // is left with this table's former rows. Both are in browse state. Views
    // re-read this table as after empty().
    void takeRows(MemTable &other);
    int recNo() const; // position of the current row in index order; -1 when none
    // The end tests. A move that runs into an end leaves the cursor on the
    // first or last row and sets bof() or eof(); a move clears the other one.
    // first() sets bof(), last() sets eof(); both are set on an empty table.
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int pos);                   // clamps into the table
    int currentRow() const { return cur_; } // storage row number, -1 when none
    void moveToRow(int row);                // makes a storage row current (a posted one)

    // ---- editing ----
    State state() const { return state_; }
    void append(); // a new row in insert state, all fields null
    void edit();   // current row into edit state
    void post();   // the row takes its place under the index and stays current
    void cancel();

    // The current row's fields, converted as ColumnStore's setters do.
    void setInt(int f, int32_t v)
    {
        requireEditing();
        store_.setInt(cur_, f, v);
    }
    void setFloat(int f, double v)
    {
        requireEditing();
        store_.setFloat(cur_, f, v);
    } // Date keeps whole days
    void setText(int f, const QString &v)
    {
        requireEditing();
        store_.setText(cur_, f, v);
    } // cut to the field's size
    void setNull(int f)
    {
        requireEditing();
        store_.setNull(cur_, f);
    }
    void setValue(int f, const QVariant &v)
    {
        requireEditing();
        store_.setValue(cur_, f, v);
    } // null variant clears
    // The value just set stands in for one its source lacked (ColumnStore::setMissing).
    void setMissing(int f)
    {
        requireEditing();
        store_.setMissing(cur_, f);
    }
    // Several fields at once, for code that copies many fields per row:
    // fields[k] gets values[k] exactly as setFloat / setInt would set it
    // (same conversions), without a call and a state test per field.
    // Both spans have the same length.
    void setFloats(std::span<const int> fields, std::span<const double> values)
    {
        requireEditing();
        store_.setFloats(cur_, fields, values);
    }
    void setInts(std::span<const int> fields, std::span<const int32_t> values)
    {
        requireEditing();
        store_.setInts(cur_, fields, values);
    }

    // Many rows at once, for loaders: `count` new rows, all null, whose
    // values `fill` sets through the store's setters (the new rows are
    // storage rows firstRow .. firstRow + count - 1), then posted in order as
    // post() posts each; the last becomes current. The table must be in
    // browse state.
    void appendRows(int count, const std::function<void(ColumnStore &store, int firstRow)> &fill);

    // ---- reading the current row (nulls read as 0 / zero date-time / empty text) ----
    bool isNull(int f) const { return cur_ < 0 || isNullAt(cur_, f); }
    int32_t asInt(int f) const { return cur_ < 0 ? 0 : intAt(cur_, f); }
    double asFloat(int f) const { return cur_ < 0 ? 0.0 : floatAt(cur_, f); }
    QString asText(int f) const { return cur_ < 0 ? QString() : textAt(cur_, f); }
    QVariant value(int f) const { return cur_ < 0 ? QVariant() : valueAt(cur_, f); }

    // ---- reading any storage row ----
    int rowAt(int pos) const; // storage row at an index position
    bool isNullAt(int row, int f) const { return store_.isNull(row, f); }
    bool isMissingAt(int row, int f) const { return store_.isMissing(row, f); } // null or a stand-in
    int32_t intAt(int row, int f) const { return store_.intAt(row, f); }        // floats truncated toward zero
    double floatAt(int row, int f) const { return store_.floatAt(row, f); }     // integers widened
    QString textAt(int row, int f) const { return store_.textAt(row, f); }      // numbers in their plain text
    // null, int, double (date-times as days) or text
    QVariant valueAt(int row, int f) const { return store_.valueAt(row, f); }
    const std::vector<int32_t> &order() const; // storage rows in index order

    // ---- reading one field of many rows (passes over a whole table) ----
    // out[k] = the value at storage row firstRow + k (k < count) as floatAt /
    // intAt give it, or `ifNull` where the value is null; chunk by chunk,
    // without a call per value.
    void readFloats(int f, int firstRow, int count, double *out, double ifNull) const
    {
        store_.readFloats(f, firstRow, count, out, ifNull);
    }
    void readInts(int f, int firstRow, int count, int32_t *out, int32_t ifNull) const
    {
        store_.readInts(f, firstRow, count, out, ifNull);
    }
    // The same as whole tenths, when storage holds every value of the stretch
    // so (false otherwise); see ColumnStore::readTenths.
    bool readTenths(int f, int firstRow, int count, int16_t *out, int16_t ifNull) const
    {
        return store_.readTenths(f, firstRow, count, out, ifNull);
    }
    // Where a value of the stretch stands in for a missing one, `ifMissing`
    // instead of what the read above gave (see ColumnStore::maskMissing).
    template <class T>
    void maskMissing(int f, int firstRow, int count, T *out, T ifMissing) const
    {
        store_.maskMissing(f, firstRow, count, out, ifMissing);
    }
    // out[k] = 1 when the text at storage row firstRow + k equals `text` exactly (a null never does).
    void readTextEquals(int f, int firstRow, int count, const QString &text, uint8_t *out) const
    {
        store_.readTextEquals(f, firstRow, count, text, out);
    }

    // ---- search ----
    // Moves to the first row, in index order, whose leading index fields are
    // equal to or greater than `keys` (fewer keys than index fields allowed).
    // When no row qualifies the cursor stands past the last row: eof() is true.
    // Key values may be numbers, texts, QDate or QDateTime (date-time fields
    // compare as days since 30/12/1899).
    bool findNearest(const QVariantList &keys);
    bool locate(int f, const QVariant &v); // exact match, first in index order; cursor unchanged when absent

    // ---- view updates ----
    void disableControls();
    void enableControls(); // the last resume shows the current state once
    bool controlsDisabled() const { return disabled_ > 0; }

    // Bytes held by the column store and the index (for the benchmarks).
    size_t storageBytes() const;

signals:
    void dataReset();          // rows or values changed: views re-read
    void cursorMoved(int pos); // the current row moved (its index position, -1 when none)
    void fieldLabelChanged(int field);

private:
    void requireEditing() const
    {
        if (state_ == State::Browse) [[unlikely]]
            notEditing();
    }
    [[noreturn]] void notEditing() const;
    void placeAppended(int row);
    void ensureSorted() const;
    void ensurePositions() const;
    void changed();
    void moved();

    QString name_;
    std::vector<FieldDef> fields_;
    ColumnStore store_;          // every storage row, posted and pending
    QHash<QString, int> byName_; // case-folded name -> field

    QString indexName_;
    std::vector<int> indexFields_;
    mutable std::vector<int32_t> order_;
    mutable std::vector<int32_t> pos_; // storage row -> position (valid when posValid_)
    mutable bool sorted_ = true;
    mutable bool posValid_ = true;

    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    State state_ = State::Browse;
    int pendingRow_ = -1;              // appended, not yet posted
    std::vector<QVariant> editBackup_; // values before edit(), for cancel()
    int disabled_ = 0;
};

} // namespace gl
