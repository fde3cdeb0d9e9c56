#pragma once
// File names are bytes on this system, and not every name is UTF-8 (a
// controller's folder copied from a memory card may hold "logdb2\xe8.db").
// Qt turns such bytes into U+FFFD, after which the file cannot be opened
// again. These functions keep them instead: a byte that is not part of valid
// UTF-8 becomes the lone surrogate U+DC00 + byte (U+DC80..U+DCFF, which valid
// UTF-8 never yields), and turns back into the same byte on the way out.
#include <QByteArray>
#include <QString>

namespace gl {

// A name or path as the system gives it, bytes that are not UTF-8 kept.
QString nameFromBytes(const QByteArray &bytes);

// The bytes to hand the system for a name made by nameFromBytes (plain UTF-8
// for any other text).
QByteArray bytesFromName(const QString &name);

// Length of the valid UTF-8 sequence starting at `i` (shortest form, no
// surrogates, at most U+10FFFF), its code point in `*cp`; 0 when the byte
// there does not start one.
int utf8SequenceAt(const QByteArray &s, qsizetype i, char32_t *cp);

// Whether `bytes` is valid UTF-8 from end to end.
bool isUtf8(const QByteArray &bytes);

// The name for messages and lists: each kept byte written as "\xHH".
QString shownName(const QString &name);

} // namespace gl
