#pragma once
// The zip format's numbers: little-endian, of 2, 4 or 8 bytes. Read alike
// by the check of a written workbook and by the splice that rewrites one.
#include <QtGlobal>
#include <cstdint>

namespace gl::views {

inline uint64_t littleEndian(const char *p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | quint8(p[i]);
    return v;
}

} // namespace gl::views
