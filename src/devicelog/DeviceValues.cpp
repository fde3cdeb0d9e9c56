/*
 * Turns raw column text and numbers into checked values without allocating. The parsers share one
 * path: trim where blanks are allowed, drop a plus sign, then let from_chars read, accepting the
 * result only if it used the whole text.
 */
#include "DeviceValues.h"

#include <charconv>
#include <cmath>

namespace gl::devicelog {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Returns a view into the caller's bytes, empty if all are blank.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The years 1 to 9999.
constexpr double kFirstDay = -693593;    // 01/01/0001
// Exclusive, so times during the last day still pass: 2958465.75 is accepted.
constexpr double kPastLastDay = 2958466; // 01/01/10000

} // namespace

std::optional<double> dateTimeFromDays(double days)
{
    // NaN compares false with both bounds and would slip through without isfinite.
    if (!std::isfinite(days) || days < kFirstDay || days >= kPastLastDay) return std::nullopt;
    return days;
}

// Drops one leading '+' (from_chars takes none); false for "+-...".
static bool dropPlus(std::string_view &s)
{
    if (s.empty() || s.front() != '+') return true;
    s.remove_prefix(1);
    // Without this, "+-5" would be read as -5.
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
    // The end check refuses "4,5" and "12abc", which from_chars reads in part.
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
    // Blanks are not trimmed here, so " 12" gives 0.
    if (!dropPlus(s) || s.empty()) return 0;
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return (ec == std::errc() && end == s.data() + s.size()) ? v : 0;
}

} // namespace gl::devicelog
