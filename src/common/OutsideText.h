#pragma once
// Labels that show texts from outside (a product code, a file name, an error
// quoting a value): plain text, never markup; bidirectional controls shown
// escaped; cut with an ellipsis at `maxWidth` pixels, the whole text then in
// the tooltip, so a 3,000-character code cannot widen the window.
#include <QString>

class QLabel;

namespace gl::ui {

// maxWidth <= 0: no cut.
void setOutsideText(QLabel *label, const QString &text, int maxWidth);
// The text last given to setOutsideText, before any cut or escape.
QString outsideText(const QLabel *label);

} // namespace gl::ui
