#pragma once
// The widget side of an auxiliary viewer: a read-only grid over its model.
class QTableView;

namespace gl::viewers {

class ViewerModel;

// Binds the grid to the model: no editing, no placeholder text, the listed
// initial column widths, and a header menu that shows and hides columns.
void setupViewerGrid(QTableView *grid, ViewerModel *model);

} // namespace gl::viewers
