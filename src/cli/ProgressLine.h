#pragma once
// A long command's progress as one line on stderr that rewrites itself, drawn
// only when stderr is a terminal: a pipe or a file gets nothing from here, so
// what scripts and logs read stays the same. Whatever else is printed, on
// stderr or on stdout, comes after clearProgress(), which erases the line.
#include <QString>

namespace gl::cli {

// Shows `text` (control characters escaped, cut to the terminal's width) in
// place of the line shown before. Safe from any thread.
void showProgress(const QString &text);

// Erases the progress line, if one is shown.
void clearProgress();

// Erases the progress line when it goes out of scope, however the work ends.
struct ProgressErased {
    ProgressErased() = default;
    ~ProgressErased() { clearProgress(); }
    ProgressErased(const ProgressErased &) = delete;
    ProgressErased &operator=(const ProgressErased &) = delete;
};

} // namespace gl::cli
