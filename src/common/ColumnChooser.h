#pragma once
// Quick column customisation of a plain grid: right-click its header for a
// tick list of the columns, by caption; a tick shows or hides the column.
class QMenu;
class QTableView;

namespace gl {

// Puts the tick list on the grid's header.
void offerColumnChooser(QTableView *grid);

// The tick list itself. Owned by the grid; the caller deletes it after use.
QMenu *columnChooserMenu(QTableView *grid);

} // namespace gl
