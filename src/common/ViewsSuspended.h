#pragma once
// View updates of one or more tables suspended for a scope and resumed at its
// end, also when the scope is left by an exception: a walk over the tables
// then shows in their views once, and never leaves them frozen. The tables
// resume in the order given (the first one's views redraw first), or earlier
// with resume(). Leaving by an exception also drops a row that the error left
// half set, so the views never show it.
//
// Works on anything that suspends as a dataset does (disableControls /
// enableControls): the in-memory tables, the viewers' models.
#include "MemTable.h"

#include <exception>
#include <initializer_list>
#include <vector>

namespace gl {

template <class T = MemTable>
class ViewsSuspended {
public:
    explicit ViewsSuspended(T &table) : ViewsSuspended({&table}) {}
    explicit ViewsSuspended(std::initializer_list<T *> tables) : tables_(tables)
    {
        for (T *t : tables_) t->disableControls();
    }
    ~ViewsSuspended() { resume(); }
    ViewsSuspended(const ViewsSuspended &) = delete;
    ViewsSuspended &operator=(const ViewsSuspended &) = delete;

    void resume()
    {
        const bool unwinding = std::uncaught_exceptions() > exceptions_;
        for (T *t : tables_) {
            if constexpr (requires {
                              t->cancel();
                              t->state() != T::State::Browse;
                          }) {
                if (unwinding && t->state() != T::State::Browse) t->cancel();
            }
            t->enableControls();
        }
        tables_.clear();
    }

private:
    std::vector<T *> tables_;
    int exceptions_ = std::uncaught_exceptions();
};

} // namespace gl
