#include "SheetXml.h"

#include <charconv>
#include <cmath>

namespace gl::views {

namespace {

void appendUInt(std::string &out, uint64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// White space the escaping below leaves as it is.
bool keptSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

} // namespace

void SheetXml::appendCellName(std::string &out, uint32_t row, uint16_t col)
{
    char letters[4];
    int n = 0;
    for (unsigned c = unsigned(col) + 1; c > 0; c = (c - 1) / 26) letters[n++] = char('A' + (c - 1) % 26);
    while (n > 0) out += letters[--n];
    appendUInt(out, uint64_t(row) + 1);
}

void SheetXml::appendNumber(std::string &out, double v)
{
    // Whole numbers below 10^15 print as their digits under "%.16G" too; the
    // test keeps -0 on the general path, which prints its sign.
    if (v == std::trunc(v) && std::fabs(v) < 1e15 && v != 0) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, int64_t(v));
        out.append(buf, r.ptr);
        return;
    }
    // to_chars with a precision is printf's "%.16g" (exactly rounded, the
    // same exponent digits), without the locale; the library's is in capitals.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 16);
    for (char *p = buf; p != r.ptr; ++p)
        if (*p == 'e') *p = 'E';
    out.append(buf, r.ptr);
}

void SheetXml::beginRow(uint32_t row)
{
    out_ += "<row r=\"";
    appendUInt(out_, uint64_t(row) + 1);
    out_ += "\">";
}

void SheetXml::cellStart(uint32_t row, uint16_t col, int32_t style)
{
    out_ += "<c r=\"";
    appendCellName(out_, row, col);
    if (style) {
        out_ += "\" s=\"";
        appendUInt(out_, uint64_t(style));
    }
    out_ += '"';
}

void SheetXml::number(uint32_t row, uint16_t col, double v, int32_t style)
{
    cellStart(row, col, style);
    out_ += "><v>";
    appendNumber(out_, v);
    out_ += "</v></c>";
}

bool SheetXml::textTooLong(const QByteArray &utf8)
{
    constexpr qsizetype kMaxChars = 32767; // the library's LXW_STR_MAX
    if (utf8.size() <= kMaxChars) return false;
    qsizetype chars = 0;
    for (const char c : utf8) chars += (quint8(c) & 0xC0) != 0x80;
    return chars > kMaxChars;
}

void SheetXml::text(uint32_t row, uint16_t col, const QByteArray &utf8, int32_t style)
{
    cellStart(row, col, style);
    // The library escapes control characters but tab and newline as _xHHHH_,
    // then the markup characters; leading or trailing white space asks the
    // reader to keep it.
    const bool preserve = keptSpace(utf8.front()) || keptSpace(utf8.back());
    out_ += preserve ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">" : " t=\"inlineStr\"><is><t>";
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : utf8) {
        const auto u = quint8(c);
        if (u < 0x20 && u != '\t' && u != '\n') {
            out_ += "_x00";
            out_ += hex[u >> 4];
            out_ += hex[u & 15];
            out_ += '_';
        } else if (c == '&') {
            out_ += "&amp;";
        } else if (c == '<') {
            out_ += "&lt;";
        } else if (c == '>') {
            out_ += "&gt;";
        } else {
            out_ += c;
        }
    }
    out_ += "</t></is></c>";
}

} // namespace gl::views
