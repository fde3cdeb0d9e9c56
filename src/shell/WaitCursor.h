#pragma once
// A cursor shape for the life of a scope, given back also when it throws: the
// hourglass for the life of a command, the normal arrow while the user answers
// a question in the middle of one. They nest as Qt's override cursors do.
#include <QApplication>

namespace gl {

class OverrideCursor {
public:
    explicit OverrideCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
    OverrideCursor(const OverrideCursor &) = delete;
    OverrideCursor &operator=(const OverrideCursor &) = delete;
};

struct WaitCursor : OverrideCursor {
    WaitCursor() : OverrideCursor(Qt::WaitCursor) {}
};

} // namespace gl
