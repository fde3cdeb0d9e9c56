#include "ProgressLine.h"

#include "ControlEscapes.h"

#include <QByteArray>
#include <mutex>
#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace gl::cli {
namespace {

#ifndef Q_OS_WIN
// The terminal stderr was at start-up, kept as a descriptor of its own: while
// a library's messages are held (LibraryMessages.h) descriptor 2 is a
// temporary file, and the line must still reach the terminal.
const int g_terminal = ::isatty(STDERR_FILENO) ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
#else
const int g_terminal = -1;
#endif

std::mutex g_mutex;
bool g_shown = false;
QString g_last;

void writeAll(const QByteArray &bytes)
{
#ifndef Q_OS_WIN
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(g_terminal, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) return; // a progress line that cannot be drawn is no error
        done += n;
    }
#else
    Q_UNUSED(bytes);
#endif
}

int terminalColumns()
{
#ifndef Q_OS_WIN
    winsize ws{};
    if (::ioctl(g_terminal, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1) return ws.ws_col;
#endif
    return 80;
}

} // namespace

void showProgress(const QString &text)
{
    if (g_terminal < 0) return;
    const std::lock_guard lock(g_mutex);
    if (g_shown && text == g_last) return;
    g_last = text;
    // A line longer than the terminal would wrap, and the carriage return
    // would then rewrite only its last row.
    QString shown = escapeControls(text);
    const int room = terminalColumns() - 1;
    if (shown.size() > room) shown = shown.left(room);
    writeAll("\r" + shown.toUtf8() + "\x1b[K");
    g_shown = true;
}

void clearProgress()
{
    if (g_terminal < 0) return;
    const std::lock_guard lock(g_mutex);
    if (!g_shown) return;
    writeAll("\r\x1b[K");
    g_shown = false;
    g_last.clear();
}

} // namespace gl::cli
