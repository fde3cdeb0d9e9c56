#pragma once
// The order in which a grid shows a table's rows: the table's index order,
// narrowed by per-column filters and optionally sorted on one column. The
// result is a vector of storage rows; the table itself is never copied.
#include "MemTable.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace gl::views {

enum class SortOrder { None, Ascending, Descending };

// A filter on one field: cells equal to a value, or within a range (numbers
// and date-times). Built from what the user typed, in the grid's own
// display formats.
struct ColumnFilter {
    enum class Kind { Equals, Range };
    Kind kind = Kind::Equals;
    QString text;             // Equals: the value as typed; empty selects empty cells
    QString fromText, toText; // Range: the bounds as typed (empty: open)
    // Parsed forms.
    double number = 0; // Equals on a numeric field
    double dayEnd = 0; // Equals on a date given without a time: [number, dayEnd)
    bool wholeDay = false;
    std::optional<double> lo, hi; // Range, inclusive
};

// Both throw UserError when a value does not fit the field (a word in a
// number column, an impossible date), or a range on a text field.
ColumnFilter equalsFilter(const MemTable &t, int field, const QString &text);
ColumnFilter rangeFilter(const MemTable &t, int field, const QString &fromText, const QString &toText);

bool filterAccepts(const ColumnFilter &flt, const MemTable &t, int row, int field);

// "door = 1", "s1 da -20 a -10", "Data da 01/03/2024" ...
QString describeFilter(const ColumnFilter &flt, const QString &caption);

// A number as the user may type it: as the grid shows it, or in the regional form.
std::optional<double> parseNumber(const QString &text);
// A date-time in the grid's display form (regional short date and time,
// with or without seconds), the regional short date alone, dd/mm/yyyy with
// an optional time, or ISO text. `dateOnly` tells a date without time.
std::optional<double> parseDateTime(const QString &text, bool *dateOnly = nullptr);

using FieldFilter = std::pair<int, ColumnFilter>; // table field, filter

// Storage rows in index order where every filter accepts, stably sorted on
// `sortField` (ties keep index order; empty cells first ascending, last
// descending). No filters and no sort give the index order itself.
std::vector<int32_t> buildViewRows(const MemTable &t, const std::vector<FieldFilter> &filters, int sortField,
                                   SortOrder order);

// Sorts `rows` in place on one field, stably.
void sortRowsByField(const MemTable &t, std::vector<int32_t> &rows, int field, SortOrder order);

} // namespace gl::views
