/*
 * Sets column visibility in bulk through GridModel::setColumnVisible, which ignores a flag that
 * already has the wanted value.
 */
#include "ColumnProfiles.h"

namespace gl::views {

void applyUserProfile(GridModel &view)
{
    setAllColumnsVisible(view, false);
    for (const QString &field : userProfileFields()) {
        const int c = view.columnByField(field);
        // A profile field without a column in this view gives -1 and is skipped.
        if (c >= 0) view.setColumnVisible(c, true);
    }
}

void setAllColumnsVisible(GridModel &view, bool visible)
{
    for (int c = 0; c < view.columnCount(); ++c) view.setColumnVisible(c, visible);
}

void setTaggedColumnsVisible(GridModel &view, int tag, bool visible)
{
    for (int c = 0; c < view.columnCount(); ++c)
        if (view.column(c).tag == tag) view.setColumnVisible(c, visible);
}

} // namespace gl::views
