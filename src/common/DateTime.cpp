#include "DateTime.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace gl::dt {

QDate epoch() { return QDate(1899, 12, 30); }

double fromDate(const QDate &d) { return double(epoch().daysTo(d)); }

double fromParts(int y, int mo, int d, int h, int mi, int s, int ms)
{
    const double days = fromDate(QDate(y, mo, d));
    const double frac = (((h * 60.0 + mi) * 60.0 + s) * 1000.0 + ms) / 86400000.0;
    // Negative serials (before the epoch) keep the time as a positive fraction
    // of the day in the Delphi convention only for whole days; we do not meet
    // such dates in device logs, so a plain sum is enough.
    return days + frac;
}

double fromDateTime(const QDateTime &t)
{
    const QTime tm = t.time();
    return fromParts(t.date().year(), t.date().month(), t.date().day(), tm.hour(), tm.minute(), tm.second(),
                     tm.msec());
}

double dateOnly(double v) { return std::floor(v); }

QDate toDate(double v) { return epoch().addDays(qint64(std::floor(v))); }

QDateTime toDateTime(double v)
{
    double day = std::floor(v);
    qint64 ms = qint64(std::llround((v - day) * 86400000.0));
    if (ms >= 86400000) {
        day += 1;
        ms -= 86400000;
    }
    return QDateTime(epoch().addDays(qint64(day)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

std::optional<double> parseIso(QStringView text)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?$"));
    const auto m = re.match(text.toString());
    if (!m.hasMatch()) return std::nullopt;
    const int y = m.capturedView(1).toInt();
    const int mo = m.capturedView(2).toInt();
    const int d = m.capturedView(3).toInt();
    if (!QDate::isValid(y, mo, d)) return std::nullopt;
    int h = 0, mi = 0, s = 0, ms = 0;
    if (m.capturedLength(4)) {
        h = m.capturedView(4).toInt();
        mi = m.capturedView(5).toInt();
        if (m.capturedLength(6)) s = m.capturedView(6).toInt();
        if (m.capturedLength(7)) {
            QString frac = m.captured(7).left(3);
            while (frac.size() < 3) frac += QLatin1Char('0');
            ms = frac.toInt();
        }
        if (h > 23 || mi > 59 || s > 59) return std::nullopt;
    }
    return fromParts(y, mo, d, h, mi, s, ms);
}

QString toIsoText(double v)
{
    const QDateTime t = toDateTime(v);
    return t.toString(t.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QChar regionalDateSeparator(const QLocale &locale)
{
    const QString fmt = locale.dateFormat(QLocale::ShortFormat);
    for (QChar c : fmt)
        if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('\'')) return c;
    return QLatin1Char('/');
}

QString formatDmySlash(double v, const QLocale &locale)
{
    const QChar sep = regionalDateSeparator(locale);
    return toDate(v).toString(QStringLiteral("dd'%1'MM'%1'yyyy").arg(sep));
}

QString formatDmyDash(double v) { return toDate(v).toString(QStringLiteral("dd-MM-yyyy")); }

QString formatShortDateTime(double v)
{
    const QLocale loc = QLocale::system();
    QString timeFmt = loc.timeFormat(QLocale::ShortFormat);
    if (!timeFmt.contains(QLatin1Char('s'))) {
        // Readings are 30 s apart: the seconds must show.
        const int at = timeFmt.lastIndexOf(QLatin1String("mm"));
        if (at >= 0) timeFmt.insert(at + 2, QStringLiteral(":ss"));
    }
    const QDateTime t = toDateTime(v);
    return loc.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') + loc.toString(t.time(), timeFmt);
}

QString formatDuration(qint64 seconds)
{
    const bool negative = seconds < 0;
    const quint64 s = negative ? quint64(0) - quint64(seconds) : quint64(seconds);
    return QStringLiteral("%1%2:%3:%4")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace gl::dt
