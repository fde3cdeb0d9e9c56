#include "RemoteName.h"

#include "NativeName.h"

#include <QFile>

#include <climits>
#include <unistd.h>

namespace gl::remote {

namespace {

bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f); }

} // namespace

QString escapedName(const QByteArray &raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size();) {
        char32_t cp = 0;
        const int len = utf8SequenceAt(raw, i, &cp);
        if (len == 0) {
            out += QStringLiteral("\\x%1").arg(uchar(raw[i]), 2, 16, QLatin1Char('0'));
            // Only one byte is consumed, so a valid character right after it still shows as
            // itself.
            ++i;
            continue;
        }
        i += len;
        if (cp == '\n') out += QLatin1String("\\n");
        else if (cp == '\r') out += QLatin1String("\\r");
        else if (cp == '\t') out += QLatin1String("\\t");
        else if (cp < 0x80 && isControl(cp)) out += QStringLiteral("\\x%1").arg(uint(cp), 2, 16, QLatin1Char('0'));
        else if (isControl(cp)) out += QStringLiteral("\\u%1").arg(uint(cp), 4, 16, QLatin1Char('0'));
        else out += QString::fromUcs4(&cp, 1);
    }
    return out;
}

QString localNameProblem(const QByteArray &raw, const QString &folder)
{
    if (raw.contains('/') || raw.contains('\\')) return QStringLiteral("il nome contiene un separatore di cartelle");
    for (qsizetype i = 0; i < raw.size();) {
        char32_t cp = 0;
        const int len = utf8SequenceAt(raw, i, &cp);
        if (len == 0) break; // reported below, as an encoding problem
        if (isControl(cp)) return QStringLiteral("il nome contiene un carattere di controllo");
        i += len;
    }
    // The name must come back unchanged through the local file-name encoding,
    // or the file would be saved under another name than the one fetched.
    if (QFile::encodeName(QFile::decodeName(raw)) != raw)
        return QStringLiteral("il nome non è valido nella codifica dei nomi di file di questo sistema");
    // -1 (no fixed limit, or a folder that cannot be queried) falls back to 255 below.
    const long nameMax = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (raw.size() > (nameMax > 0 ? nameMax : 255))
        return QStringLiteral("il nome è troppo lungo (%1 byte) per un file di questo sistema").arg(raw.size());
    // The 1 is the slash; PATH_MAX counts the final null, so with 4096 a total of 4095 still fits.
    if (QFile::encodeName(folder).size() + 1 + raw.size() >= PATH_MAX)
        return QStringLiteral("il percorso locale sarebbe troppo lungo");
    return {};
}

} // namespace gl::remote
