#pragma once
// The episode grid of "Episodi" as a user reads it: a cell's text by field,
// the row of a kind.
#include "EpisodeKinds.h"
#include "GridModel.h"

namespace gl::test {

// The text the grid shows in a column (by its field) of a view row.
inline QString shown(const views::GridModel &m, int viewRow, const char *field)
{
    return m.data(m.index(viewRow, m.columnByField(QString::fromLatin1(field)))).toString();
}

// The view row of the first episode of a kind (shown by its label); -1 when none.
inline int rowOfKind(const views::GridModel &m, evidence::EpisodeKind kind)
{
    for (int r = 0; r < m.rowCount(); ++r)
        if (shown(m, r, "Tipo") == evidence::kindLabel(kind)) return r;
    return -1;
}

} // namespace gl::test
