#pragma once
// Texts from files (a folder name, a value) printed on a terminal or in a log
// line: control characters as escapes ("\n", "\x1b"), so that such a text can
// neither break a line in two nor drive the terminal.
#include <QString>

namespace gl {

QString escapeControls(const QString &text);

} // namespace gl
