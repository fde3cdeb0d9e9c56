#pragma once
// A table of text cells as the report prints it. A cell may hold several
// lines ("\n"); long text wraps inside its column, so nothing is cut.
#include <QStringList>
#include <Qt>
#include <vector>

namespace gl::report {

struct TextTable {
    QStringList header;
    std::vector<QStringList> rows;
    std::vector<double> widths;       // relative column widths; equal when empty
    std::vector<Qt::Alignment> align; // per column; left when missing
    double fontSize = 8;
};

} // namespace gl::report
