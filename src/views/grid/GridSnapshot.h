#pragma once
// A grid as the user sees it: the visible columns in on-screen order with
// their shown captions, and the rows in the view's order under its filter.
// The export writes exactly this.
#include "GridColumns.h"
#include "MemTable.h"

#include <QStringList>
#include <vector>

namespace gl::views {

struct GridSnapshot {
    const MemTable *table = nullptr;
    std::vector<int> fields;         // table field of each visible column, left to right
    std::vector<CellFormat> formats; // the format of each of those columns (empty: every one Field)
    QStringList captions;            // the caption shown for each of those columns
    std::vector<int32_t> rows;       // storage rows of the table, in view order, filter applied
};

} // namespace gl::views
