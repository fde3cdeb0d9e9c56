#include "ShownText.h"

#include <algorithm>

namespace gl {

static bool bidiControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

QString escapedForDisplay(const QString &text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return bidiControl(c.unicode()); })) return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (bidiControl(c.unicode()))
            out +=
                QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        else out += c;
    }
    return out;
}

QString plainToolTip(const QString &text)
{
    if (text.isEmpty()) return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace gl
