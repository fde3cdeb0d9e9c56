#pragma once
// Long work of the window run on a worker thread while the window's event
// loop goes on: the window repaints and answers the window manager, a bar
// with "Annulla" shows how far the work is, and input that could change
// what the work reads is refused for that time rather than queued and
// replayed once it ends.
#include "Work.h"

#include <functional>

class QEvent;
class QObject;
class QProgressBar;
class QPushButton;

namespace gl::shell {

struct WorkWidgets {
    QProgressBar *bar = nullptr;
    QPushButton *cancel = nullptr;
    bool keepBar = false; // left shown after the work ended (the caller hides it); else, or when it threw, as it was
};

// Runs `work` on a new thread and returns once it ended, handling the
// window's events meanwhile; `refuses(o, e)` filters the application's
// events for that time (true: dropped). The work's progress goes to the bar
// (a change of what it shows), "Annulla" asks it to stop. Returns what the work
// returned; what it throws is thrown here.
bool runApart(const WorkWidgets &widgets, const std::function<bool(QObject *, QEvent *)> &refuses, const Work &work);

// Work that must stay on the window's thread (it paints through widgets),
// run here: the window's events are handled each time it reports its
// position, with input refused as above and "Annulla" asking it to stop;
// the steps it sets aside (WorkProgress::aside) run on a thread of their own
// meanwhile.
bool runAnswering(const WorkWidgets &widgets, const std::function<bool(QObject *, QEvent *)> &refuses,
                  const Work &work);

// A flag set for the life of a scope, cleared also when the scope is left by an exception.
class BusyFlag {
public:
    explicit BusyFlag(bool &flag) : flag_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = false; }
    BusyFlag(const BusyFlag &) = delete;
    BusyFlag &operator=(const BusyFlag &) = delete;

private:
    bool &flag_;
};

// The input events a busy window refuses: presses, keys, wheel, shortcuts, context menus.
bool isUserInput(const QEvent *e);

} // namespace gl::shell
