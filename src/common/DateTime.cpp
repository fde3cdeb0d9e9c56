#include "DateTime.h"

#include <QLocale>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace gl::dt {

namespace {

namespace chr = std::chrono;

// The epoch (30/12/1899) counted from the clock's (01/01/1970).
constexpr int64_t kEpochFrom1970 = -25569;

// Reads exactly `n` digits at `at`; -1 when any is not a digit.
int digits(std::string_view s, size_t at, size_t n)
{
    if (at + n > s.size()) return -1;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

} // namespace

// Subtracting the negative offset adds 25569, so 1 January 1970 (0 in the clock's count) gives
// 25569.
int64_t daysFromCivil(int y, unsigned m, unsigned d)
{
    const chr::year_month_day ymd{chr::year(y), chr::month(m), chr::day(d)};
    return int64_t(chr::sys_days(ymd).time_since_epoch().count()) - kEpochFrom1970;
}

QDate epoch() { return QDate(1899, 12, 30); }

// QDate::daysTo returns 0 for an invalid date, so such a date becomes the epoch itself rather than
// an error.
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
    return fromParts(t.date().year(), t.date().month(), t.date().day(), tm.hour(), tm.minute(), tm.second(), tm.msec());
}

DayTime splitMs(double v)
{
    // 01/01/10000: the calendar ends before it (no date field holds year 10000).
    constexpr int64_t kPastLastDay = 2958466;
    const double day = std::floor(v);
    const long long ms = std::llround((v - day) * 86400000.0);
    if (ms < 86400000) return {int64_t(day), int(ms)};
    if (int64_t(day) + 1 >= kPastLastDay) return {kPastLastDay - 1, 86400000 - 1};
    return {int64_t(day) + 1, int(ms - 86400000)};
}

double dateOnly(double v) { return double(splitMs(v).day); }

QDate toDate(double v) { return epoch().addDays(splitMs(v).day); }

QDateTime toDateTime(double v)
{
    const DayTime t = splitMs(v);
    return QDateTime(epoch().addDays(t.day), QTime::fromMSecsSinceStartOfDay(t.ms), Qt::UTC);
}

std::optional<double> parseIso(std::string_view s)
{
    // The length test comes first, since it makes the reads of s[4] and s[7] valid.
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    const int y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2);
    // A -1 from digits must stop here, before the casts to unsigned below. Year 0000 is refused as
    // well.
    if (y < 1 || mo < 0 || d < 0) return std::nullopt;
    // Refuses days the calendar lacks, such as 2023-02-29, because daysFromCivil does not check.
    if (!chr::year_month_day{chr::year(y), chr::month(unsigned(mo)), chr::day(unsigned(d))}.ok()) return std::nullopt;
    const double day = double(daysFromCivil(y, unsigned(mo), unsigned(d)));
    if (s.size() == 10) return day;
    if ((s[10] != ' ' && s[10] != 'T') || s.size() < 16 || s[13] != ':') return std::nullopt;
    const int h = digits(s, 11, 2), mi = digits(s, 14, 2);
    if (h < 0 || h > 23 || mi < 0 || mi > 59) return std::nullopt;
    int sec = 0, ms = 0;
    if (s.size() > 16) {
        if (s[16] != ':') return std::nullopt;
        // A text cut off inside the seconds (17 or 18 characters) makes digits return -1 and is
        // refused below.
        sec = digits(s, 17, 2);
        if (sec < 0 || sec > 59) return std::nullopt;
        if (s.size() > 19) {
            // Length 20 is a point without digits; above 29 there are more than nine fraction
            // digits.
            if (s[19] != '.' || s.size() == 20 || s.size() > 29) return std::nullopt;
            for (size_t i = 20; i < s.size(); ++i) {
                if (s[i] < '0' || s[i] > '9') return std::nullopt;
                // Digits after the third are checked but dropped, not rounded: ".5" gives 500 ms
                // and ".1239" gives 123 ms.
                if (i < 23) ms += (s[i] - '0') * (i == 20 ? 100 : i == 21 ? 10 : 1);
            }
        }
    }
    return day + (((h * 60.0 + mi) * 60.0 + sec) * 1000.0 + ms) / 86400000.0;
}

std::optional<double> parseIso(QStringView text)
{
    // Only ASCII digits count (a regional digit is no ISO text).
    if (text.size() > 29) return std::nullopt;
    // In UTF-8 a non-ASCII character yields only bytes outside the ASCII range, so it can match
    // neither a digit nor a separator.
    const QByteArray u = text.toUtf8();
    return parseIso(std::string_view(u.constData(), size_t(u.size())));
}

namespace {
void appendIso(std::string &out, double v, bool fraction)
{
    const DayTime t = splitMs(v);
    const long long ms = t.ms;
    const chr::year_month_day ymd{chr::sys_days(chr::days((long long)t.day + kEpochFrom1970))};
    const int y = int(ymd.year());
    const unsigned m = unsigned(ymd.month()), d = unsigned(ymd.day());
    char buf[40];
    const int h = int(ms / 3600000), mi = int(ms / 60000 % 60), s = int(ms / 1000 % 60), f = int(ms % 1000);
    const int n = f && fraction
                      ? std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d.%03d", y, m, d, h, mi, s, f)
                      : std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d, h, mi, s);
    out.append(buf, size_t(n));
}

} // namespace

void appendIsoText(std::string &out, double v) { appendIso(out, v, true); }
void appendIsoSeconds(std::string &out, double v) { appendIso(out, v, false); }

QString toIsoText(double v)
{
    std::string s;
    appendIsoText(s, v);
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString toIsoSeconds(double v)
{
    std::string s;
    appendIsoSeconds(s, v);
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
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
    // The quotes make QDate::toString copy the separator literally, whatever character the locale
    // uses.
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
        // Inserting right after the minutes keeps an AM/PM mark last: "h:mm AP" becomes "h:mm:ss
        // AP".
        if (at >= 0) timeFmt.insert(at + 2, QStringLiteral(":ss"));
    }
    const QDateTime t = toDateTime(v);
    return loc.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') + loc.toString(t.time(), timeFmt);
}

QString formatDuration(qint64 seconds)
{
    const bool negative = seconds < 0;
    // Negating in unsigned arithmetic also works for the smallest qint64, whose positive
    // counterpart does not fit the signed type. The sign is kept apart because -5 / 3600 is 0 and
    // would lose it.
    const quint64 s = negative ? quint64(0) - quint64(seconds) : quint64(seconds);
    return QStringLiteral("%1%2:%3:%4")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace gl::dt
