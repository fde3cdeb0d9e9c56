#pragma once
// Date-times are days since 30 December 1899 00:00 with the time of day as
// the fraction, the representation the log tables and exports share.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

namespace gl::dt {

constexpr double kZero = 0.0; // the zero date-time: 30/12/1899 00:00

QDate epoch();                                  // 30 December 1899
double fromDate(const QDate &d);                // whole days
double fromDateTime(const QDateTime &t);        // local wall-clock, no zone shift
double fromParts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0);
QDate toDate(double v);                         // date part (floor)
QDateTime toDateTime(double v);                 // rounded to the millisecond
double dateOnly(double v);                      // truncated to whole days (floor)

// ISO-8601 text: "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "YYYY-MM-DD HH:MM:SS[.fff]",
// with "T" or a blank between date and time. nullopt when it is none of these.
std::optional<double> parseIso(QStringView text);

// "YYYY-MM-DD HH:MM:SS", with ".zzz" when the value has milliseconds.
QString toIsoText(double v);

// The date separator of a locale's short date format: its first mark that is
// neither a letter nor a blank ("." for German, "-" for Dutch); "/" when the
// format has none (the C locale's "d MMM yyyy").
QChar regionalDateSeparator(const QLocale &locale = QLocale::system());
// "dd/mm/yyyy" with each "/" replaced by the regional separator.
QString formatDmySlash(double v, const QLocale &locale = QLocale::system());
QString formatDmyDash(double v);                // "dd-mm-yyyy", literal hyphens
QString formatShortDateTime(double v);          // regional short date and time with seconds
// A number of seconds as h:mm:ss, hours not bounded ("27:03:09"), a negative one as "-0:00:05".
QString formatDuration(qint64 seconds);

} // namespace gl::dt
