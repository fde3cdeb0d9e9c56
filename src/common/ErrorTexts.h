#pragma once
// The window speaks Italian (and, through the dictionary, the language it
// shows); the core libraries word their errors in English, as glacelog-cli
// prints them. This is the list of those English texts with their Italian
// forms, so that the window's error report shows an error in its own
// language. A text not in the list (already Italian, or a library's own
// that is not listed) is shown as it stands.
#include <QString>
#include <functional>

namespace gl {

// The Italian form of an English error text of ours: the list's form is
// passed through `translate` (none: Italian) and the text's own parts
// (file names, values; the inner message of "file: message", itself
// worded the same way) are put into it.
QString shownErrorText(const QString &english, const std::function<QString(const QString &)> &translate = {});

} // namespace gl
