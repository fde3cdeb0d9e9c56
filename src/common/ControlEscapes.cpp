#include "ControlEscapes.h"

namespace gl {

QString escapeControls(const QString &text)
{
    QString r;
    r.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\n') r += QLatin1String("\\n");
        else if (u == '\r') r += QLatin1String("\\r");
        else if (u == '\t') r += QLatin1String("\\t");
        else if (u < 0x20 || u == 0x7f) r += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
        else if (u >= 0x80 && u < 0xa0) r += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
        else r += c;
    }
    return r;
}

} // namespace gl
