#pragma once
// Date-times are days since 30 December 1899 00:00 with the time of day as
// the fraction, the representation the log tables and exports share.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gl::dt {

constexpr double kZero = 0.0; // the zero date-time: 30/12/1899 00:00

QDate epoch();                           // 30 December 1899
double fromDate(const QDate &d);         // whole days
double fromDateTime(const QDateTime &t); // local wall-clock, no zone shift
double fromParts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0);

// Every date and time shown or grouped by is the value rounded to the
// millisecond, so that a value's day is the day its text shows (a value a
// hair below midnight is 00:00:00.000 of the next day in the grid, the CSV,
// the summary and the daily extremes alike). The calendar ends with 9999: a
// value in the last half millisecond of 31/12/9999 stays 23:59:59.999 of it.
struct DayTime {
    int64_t day; // whole days since the epoch
    int ms;      // milliseconds into that day, 0 to 86,399,999
};
DayTime splitMs(double v);
QDate toDate(double v); // date part of the value rounded to the millisecond
// Rounded to the millisecond, in UTC: a log's date-time is a wall-clock
// reading with no zone, so no zone's gaps or repeats may shift it.
QDateTime toDateTime(double v);
double dateOnly(double v); // whole days of the value rounded to the millisecond

// Whole days since the epoch of a proleptic Gregorian date (no check that it exists).
int64_t daysFromCivil(int y, unsigned m, unsigned d);

// ISO-8601 text: "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "YYYY-MM-DD HH:MM:SS[.f...]"
// (one to nine fraction digits, milliseconds kept), with "T" or one blank
// between date and time; years 0001 to 9999. nullopt when it is none of these.
// The byte form reads device texts without a QString per value.
std::optional<double> parseIso(std::string_view text);
std::optional<double> parseIso(QStringView text);

// "YYYY-MM-DD HH:MM:SS", with ".zzz" when the value has milliseconds (rounded
// to the millisecond). The std::string form appends, for a million rows.
QString toIsoText(double v);
void appendIsoText(std::string &out, double v);
// "YYYY-MM-DD HH:MM:SS" in whole seconds, the fraction cut off (after the
// rounding to the millisecond): the form the evidence prints its times in.
QString toIsoSeconds(double v);
void appendIsoSeconds(std::string &out, double v);

// The date separator of a locale's short date format: its first mark that is
// neither a letter nor a blank ("." for German, "-" for Dutch); "/" when the
// format has none (the C locale's "d MMM yyyy").
QChar regionalDateSeparator(const QLocale &locale = QLocale::system());
// "dd/mm/yyyy" with each "/" replaced by the regional separator.
QString formatDmySlash(double v, const QLocale &locale = QLocale::system());
QString formatDmyDash(double v);       // "dd-mm-yyyy", literal hyphens
QString formatShortDateTime(double v); // regional short date and time with seconds
// A number of seconds as h:mm:ss, hours not bounded ("27:03:09"), a negative one as "-0:00:05".
QString formatDuration(qint64 seconds);

} // namespace gl::dt
