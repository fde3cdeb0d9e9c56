#pragma once
// What each auxiliary viewer shows of its file: the table, the field that
// orders its rows, and the listed columns with their initial widths.
#include <QString>
#include <vector>

namespace gl::viewers {

struct ViewerColumn {
    QString name;        // matched against the file's columns ignoring case
    int width = 0;       // initial width in pixels; 0 for the grid's default
    bool masked = false; // the stored value is never shown
};

struct ViewerLayout {
    QString table;
    QString orderField;
    std::vector<ViewerColumn> columns;
};

// Table `accessi` of a cabinet's access-log file.
const ViewerLayout &accessLogLayout();
// Table `users` of a cabinet's user file; `pwd` masked.
const ViewerLayout &userLayout();

} // namespace gl::viewers
