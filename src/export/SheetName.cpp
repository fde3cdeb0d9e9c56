#include "SheetName.h"

namespace gl::views {

namespace {

const QString kForbidden = QStringLiteral("[]:*?/\\");

// At most `n` UTF-16 units of `s`, never ending on the first half of a pair.
QString cut(const QString &s, int n)
{
    if (s.size() <= n) return s;
    if (n > 0 && s.at(n - 1).isHighSurrogate()) --n;
    return s.left(n);
}

QString stripApostrophes(QString s)
{
    while (s.startsWith(QLatin1Char('\''))) s.remove(0, 1);
    while (s.endsWith(QLatin1Char('\''))) s.chop(1);
    return s;
}

bool isReserved(const QString &s) { return s.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0; }

} // namespace

bool isValidSheetName(const QString &name)
{
    if (name.isEmpty() || name.size() > kMaxSheetNameLength || isReserved(name)) return false;
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\''))) return false;
    for (QChar c : name)
        if (kForbidden.contains(c)) return false;
    return true;
}

QString validSheetName(const QString &baseName, const QString &fallback)
{
    QString s = baseName;
    for (QChar &c : s)
        if (kForbidden.contains(c)) c = QLatin1Char('_');
    // Cutting can expose an apostrophe at the end, so strip after cutting too.
    s = stripApostrophes(cut(stripApostrophes(s), kMaxSheetNameLength));
    if (s.isEmpty()) return fallback;
    if (isReserved(s)) return s + QLatin1Char('_');
    return s;
}

QString continuationSheetName(const QString &first, int n)
{
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    return cut(first, kMaxSheetNameLength - int(suffix.size())) + suffix;
}

} // namespace gl::views
