#pragma once
// Long work that a caller may run on another thread: what it reports and
// what it asks, and how it is run. The window runs such work on a worker
// thread with a bar and "Annulla" (gl::shell::runApart); the command line and
// the tests run it where they are.
#include <QtGlobal>

#include <exception>
#include <functional>

namespace gl {

// Thrown by work that was asked to stop from deep inside a library's loop
// (through a progress callback); the runner takes it as "stopped".
struct WorkStopped : std::exception {
    const char *what() const noexcept override { return "stopped on request"; }
};

// Called from the thread the work runs on.
struct WorkProgress {
    std::function<void(qint64 maximum)> setMaximum;
    std::function<void(qint64 position)> setPosition;
    std::function<bool()> stopRequested; // the user asked the work to end
    // Runs a step that waits on the system (a file synced to disk) where it
    // keeps the caller's thread answering; none: the step runs right here.
    std::function<void(const std::function<void()> &step)> runAside;

    void maximum(qint64 m) const
    {
        if (setMaximum) setMaximum(m);
    }
    void position(qint64 p) const
    {
        if (setPosition) setPosition(p);
    }
    bool stopped() const { return stopRequested && stopRequested(); }
    void aside(const std::function<void()> &step) const
    {
        if (runAside) runAside(step);
        else step();
    }
    void throwIfStopped() const
    {
        if (stopped()) throw WorkStopped();
    }
};

// The work returns false when it ended early because it was asked to; so
// does the runner then. What the work throws, the runner throws.
using Work = std::function<bool(const WorkProgress &)>;
using WorkRunner = std::function<bool(const Work &)>;

// What a runner does with the work: its answer, false when it threw WorkStopped.
inline bool runWork(const Work &work, const WorkProgress &progress)
{
    try {
        return work(progress);
    } catch (const WorkStopped &) {
        return false;
    }
}

// Runs the work on the calling thread, with nothing to show and no way to stop it.
inline bool runHere(const Work &work) { return runWork(work, WorkProgress{}); }

} // namespace gl
