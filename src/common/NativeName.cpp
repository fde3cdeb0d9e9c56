#include "NativeName.h"

namespace gl {

namespace {

constexpr char16_t kKeptFirst = 0xDC80, kKeptLast = 0xDCFF;

} // namespace

int utf8SequenceAt(const QByteArray &s, qsizetype i, char32_t *cp)
{
    const auto b = [&](qsizetype k) { return uchar(s[k]); };
    const uchar c = b(i);
    int len = 0;
    char32_t v = 0, min = 0;
    if (c < 0x80) {
        *cp = c;
        return 1;
    } else if ((c & 0xe0) == 0xc0) {
        len = 2, v = c & 0x1f, min = 0x80;
    } else if ((c & 0xf0) == 0xe0) {
        len = 3, v = c & 0x0f, min = 0x800;
    } else if ((c & 0xf8) == 0xf0) {
        len = 4, v = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (int k = 1; k < len; ++k) {
        if ((b(i + k) & 0xc0) != 0x80) return 0;
        v = (v << 6) | (b(i + k) & 0x3f);
    }
    if (v < min || v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff)) return 0;
    *cp = v;
    return len;
}

QString nameFromBytes(const QByteArray &bytes)
{
    QString s;
    s.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const int n = utf8SequenceAt(bytes, i, &cp);
        if (n == 0) {
            s += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        s += QString::fromUcs4(&cp, 1);
        i += n;
    }
    return s;
}

QByteArray bytesFromName(const QString &name)
{
    QByteArray out;
    out.reserve(name.size());
    qsizetype from = 0; // start of the run of ordinary text not yet converted
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        if (u < kKeptFirst || u > kKeptLast) continue;
        out += QStringView(name).mid(from, i - from).toUtf8();
        out += char(u - 0xDC00);
        from = i + 1;
    }
    out += QStringView(name).mid(from).toUtf8();
    return out;
}

bool isUtf8(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const int n = utf8SequenceAt(bytes, i, &cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

QString shownName(const QString &name)
{
    QString s;
    s.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= kKeptFirst && u <= kKeptLast)
            s += QStringLiteral("\\x%1").arg(unsigned(u - 0xDC00), 2, 16, QLatin1Char('0'));
        else s += c;
    }
    return s;
}

} // namespace gl
