#pragma once
// A table's view updates suspended for a scope and resumed at its end, also
// when the scope is left by an exception: a walk over the table then shows
// in its views once, and never leaves them frozen.
#include "MemTable.h"

namespace gl {

class ViewsSuspended {
public:
    explicit ViewsSuspended(MemTable &t) : table_(t) { table_.disableControls(); }
    ~ViewsSuspended() { table_.enableControls(); }
    ViewsSuspended(const ViewsSuspended &) = delete;
    ViewsSuspended &operator=(const ViewsSuspended &) = delete;

private:
    MemTable &table_;
};

} // namespace gl
