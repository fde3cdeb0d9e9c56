#include "DeviceValues.h"

#include <charconv>
#include <cmath>

namespace gl::devicelog {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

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

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

bool validDay(int y, int m, int d)
{
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= len[m - 1] + (m == 2 && leap ? 1 : 0);
}

constexpr int64_t kEpochFrom1970 = -25569;   // 30/12/1899 counted from 01/01/1970
constexpr double kFirstDay = -693593;        // 01/01/0001
constexpr double kPastLastDay = 2958466;     // 01/01/10000

} // namespace

std::optional<double> parseIsoDateTime(std::string_view s)
{
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    const int y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2);
    if (y < 1 || mo < 0 || d < 0 || !validDay(y, mo, d)) return std::nullopt;
    const double day = double(daysFromCivil(y, unsigned(mo), unsigned(d)) - kEpochFrom1970);
    if (s.size() == 10) return day;
    if ((s[10] != ' ' && s[10] != 'T') || s.size() < 16 || s[13] != ':') return std::nullopt;
    const int h = digits(s, 11, 2), mi = digits(s, 14, 2);
    if (h < 0 || h > 23 || mi < 0 || mi > 59) return std::nullopt;
    int sec = 0, ms = 0;
    if (s.size() > 16) {
        if (s[16] != ':') return std::nullopt;
        sec = digits(s, 17, 2);
        if (sec < 0 || sec > 59) return std::nullopt;
        if (s.size() > 19) {
            if (s[19] != '.' || s.size() == 20 || s.size() > 29) return std::nullopt;
            for (size_t i = 20; i < s.size(); ++i) {
                if (s[i] < '0' || s[i] > '9') return std::nullopt;
                if (i < 23) ms += (s[i] - '0') * (i == 20 ? 100 : i == 21 ? 10 : 1);
            }
        }
    }
    return day + (((h * 60.0 + mi) * 60.0 + sec) * 1000.0 + ms) / 86400000.0;
}

std::optional<double> dateTimeFromDays(double days)
{
    if (!std::isfinite(days) || days < kFirstDay || days >= kPastLastDay) return std::nullopt;
    return days;
}

// Drops one leading '+' (from_chars takes none); false for "+-...".
static bool dropPlus(std::string_view &s)
{
    if (s.empty() || s.front() != '+') return true;
    s.remove_prefix(1);
    return s.empty() || s.front() != '-';
}

std::optional<double> parseDecimal(std::string_view text)
{
    std::string_view s = trimmed(text);
    if (!dropPlus(s) || s.empty()) return std::nullopt;
    // from_chars would take "inf", "nan" and "infinity": a number starts with a digit or a point.
    const size_t lead = s.front() == '-' ? 1 : 0;
    if (lead >= s.size() || !((s[lead] >= '0' && s[lead] <= '9') || s[lead] == '.')) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int64_t> parseInteger(std::string_view text)
{
    std::string_view s = trimmed(text);
    if (!dropPlus(s) || s.empty()) return std::nullopt;
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

int32_t textToIntOrZero(std::string_view s)
{
    if (!dropPlus(s) || s.empty()) return 0;
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return (ec == std::errc() && end == s.data() + s.size()) ? v : 0;
}

} // namespace gl::devicelog
