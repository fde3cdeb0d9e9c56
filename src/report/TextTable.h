#pragma once
// A table of text cells as the report prints it. A cell may hold several
// lines ("\n"); long text wraps inside its column, so nothing is cut.
#include <QStringList>
#include <Qt>
#include <cstddef>
#include <vector>

namespace gl::report {

struct TextTable {
    QStringList header;
    std::vector<QStringList> rows;
    // Rows that head the rows after them, up to the next one (the days of a
    // list): one text across the table, in ascending order of row. A page
    // that starts inside a group repeats its heading under the header row.
    std::vector<size_t> groups;
    // Rows that belong to the row before them (what happened around an
    // alarm): their last cell runs on to the table's right edge, left
    // aligned, and they keep that row's shading. In ascending order of row.
    std::vector<size_t> notes;
    std::vector<double> widths;       // relative column widths; equal when empty
    std::vector<Qt::Alignment> align; // per column; left when missing
    double fontSize = 8;
    // The body in a monospaced font: a long list whose times and figures line
    // up character by character (and that is drawn as glyphs, see GlyphRows).
    bool monospace = false;
};

} // namespace gl::report
