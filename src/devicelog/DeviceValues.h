#pragma once
// Conversions of the raw bytes SQLite hands back for a device column. They
// run once per value of a million-reading import, so they work on bytes and
// build no QString. (`Data` as text is read by dt::parseIso.)
#include <cstdint>
#include <optional>
#include <string_view>

namespace gl::devicelog {

// `Data` stored as a number: days since 30/12/1899 with the time as the
// fraction (the controller's own date-time), accepted for the years 1 to 9999.
std::optional<double> dateTimeFromDays(double days);

// A number written as text: blanks around it allowed, decimal notation with
// optional sign, fraction and exponent; no "inf", "nan" or hex. Finite only.
std::optional<double> parseDecimal(std::string_view text);

// An integer written as text (blanks around allowed, optional sign); nullopt
// when it is not exactly an integer or does not fit 64 bits.
std::optional<int64_t> parseInteger(std::string_view text);

// A 64-bit device integer as a 32-bit field: values up to 2^32 - 1 keep their
// bit pattern (an event code with the highest bit set reads as negative);
// nullopt outside [-2^31, 2^32).
inline std::optional<int32_t> toInt32Bits(int64_t v)
{
    if (v < INT32_MIN || v > int64_t(UINT32_MAX)) return std::nullopt;
    return int32_t(uint32_t(uint64_t(v)));
}

// Text to a 32-bit integer as `stato_IO_A` wants it: optional sign and
// digits only, else 0 (empty text, letters, out of range).
int32_t textToIntOrZero(std::string_view text);

} // namespace gl::devicelog
