#pragma once
// The columns of a grid view bound to an in-memory table: one column per
// field, named after the view and the field, with its caption, tag and
// visible flag. The readings view and the daily-extremes view are built here
// with their design settings.
#include "MemTable.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace gl::views {

// How a column shows its field's values beyond the field's own type.
enum class CellFormat {
    Field,       // as the field's type shows it
    Seconds,     // an integer number of seconds, shown as h:mm:ss (exported as a time value)
    TwoDecimals, // a computed number (a mean) shown with two decimals; exported whole, formatted alike
};

struct GridColumn {
    QString name;    // component name: the view's name followed by the field name
    int field = -1;  // bound field of the table
    QString caption; // null while no caption was set: the field's display label shows
    int tag = 0;
    bool visible = true;
    CellFormat format = CellFormat::Field;
};

// One visible, untagged column per field of `table`, in field order.
std::vector<GridColumn> bindColumns(const QString &viewName, const MemTable &table);

// gridDatiDBTableView1 over cdsLog: the ten compartment-B columns of the user
// profile carry tag 2; the fields from `id` to `TS2` are visible, those from
// `address_B` on hidden.
std::vector<GridColumn> readingsViewColumns(const MemTable &cdsLog);

// cxGridDBTableView6 over cdsMinMax: every column visible, captions from the
// fields' display labels.
std::vector<GridColumn> minMaxViewColumns(const MemTable &cdsMinMax);

// The fields whose readings columns carry tag 2.
const QStringList &compartmentBTaggedFields();

// The fields the user profile shows, in the order it shows them.
const QStringList &userProfileFields();

} // namespace gl::views
