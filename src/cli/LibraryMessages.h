#pragma once
// libxlsxwriter prints its own "[ERROR]" lines on stderr before it hands
// back the error that the command reports in its one line. While one of these
// lives, what is written to stderr goes to a temporary file instead; at the
// end it is passed on only when the command got through (then it is all the
// library has to say), and dropped when the command's own error follows.
#include "Command.h"

#include <cstdio>
#include <exception>
#include <unistd.h>

namespace gl::cli {

class LibraryMessagesHeld {
public:
    LibraryMessagesHeld()
    {
        err().flush();
        std::fflush(stderr);
        held_ = std::tmpfile();
        saved_ = ::dup(STDERR_FILENO);
        if (!held_ || saved_ < 0 || ::dup2(::fileno(held_), STDERR_FILENO) < 0) restore();
    }
    ~LibraryMessagesHeld()
    {
        const bool passOn = !std::uncaught_exceptions();
        restore();
        if (!held_) return;
        if (passOn) {
            std::rewind(held_);
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, held_)) > 0;) std::fwrite(buf, 1, n, stderr);
            std::fflush(stderr);
        }
        std::fclose(held_);
    }
    LibraryMessagesHeld(const LibraryMessagesHeld &) = delete;
    LibraryMessagesHeld &operator=(const LibraryMessagesHeld &) = delete;

private:
    void restore()
    {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE *held_ = nullptr;
    int saved_ = -1;
};

} // namespace gl::cli
