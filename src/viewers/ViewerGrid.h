#pragma once
// The widget side of an auxiliary viewer: a read-only grid over its model.
class QMenu;
class QTableView;

namespace gl::viewers {

class ViewerModel;

// Binds the grid to the model: no editing, no placeholder text, the listed
// initial column widths, and a header menu that shows and hides columns.
void setupViewerGrid(QTableView *grid, ViewerModel *model);

// The header menu: one tick per column, by its caption; a tick shows or hides
// the column. Owned by the grid; the caller deletes it after use.
QMenu *columnChooserMenu(QTableView *grid);

} // namespace gl::viewers
