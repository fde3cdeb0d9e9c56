#pragma once
// Texts from outside (device logs, databases, servers) as the program shows
// them: what they hold is shown, never interpreted.
#include <QString>

namespace gl {

// The text with every bidirectional control (U+202A-U+202E, U+2066-U+2069,
// U+200E, U+200F, U+061C) written as "\u202E": an embedded right-to-left
// override would show "evil\u202Egpj.exe" as "evilexe.jpg".
QString escapedForDisplay(const QString &text);

// A tooltip that shows `text` as it stands: Qt takes a tooltip that looks
// like markup for rich text (and loads the pictures it names).
QString plainToolTip(const QString &text);
// The widget property that keeps a tooltip's own text beside its escaped
// form, so the window translation looks the text up, not the markup.
inline constexpr char kPlainToolTipProperty[] = "glacelogPlainHint";

} // namespace gl
