#pragma once
// The column profiles of the readings view: which columns are visible.
// Showing a column never moves it; the view keeps its column order.
#include "GridModel.h"

namespace gl::views {

// Hides every column, then shows the user profile's 26 fields.
void applyUserProfile(GridModel &view);

// Every column visible = `visible`.
void setAllColumnsVisible(GridModel &view, bool visible);

// Columns carrying `tag` visible = `visible`; the others are left as they are.
void setTaggedColumnsVisible(GridModel &view, int tag, bool visible);

} // namespace gl::views
