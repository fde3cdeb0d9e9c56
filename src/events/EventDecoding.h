#pragma once
// Event codes: the grouped binary text of their low 24 bits and the messages
// the reference database keeps per position of that text.
#include "Sqlite.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace gl::events {

// Bits 23..0, most significant first, in six groups of four joined by one
// blank (29 characters). Bits 24..31 never appear.
QString IntToBin(uint32_t Value);

// The messages of every set position 0..29 of the grouped text, in position
// order, each followed by "\r\n"; position 0 examines bit 23 like position 1.
// `qryCercaErrori` is the statement over `Errori` with the parameters
// Tipologia, Lingua and Bit_Numero; its errors reach the caller.
QString decodeEventCode(gl::sql::Statement &qryCercaErrori, const QString &language, const QString &family,
                        int32_t code);

// The window's name for the same decoding.
inline QString DecodificoErrore(gl::sql::Statement &qryCercaErrori, const QString &Lingua, const QString &Tipologia,
                                int32_t CodiceErrore)
{
    return decodeEventCode(qryCercaErrori, Lingua, Tipologia, CodiceErrore);
}

// The code typed on the Test page or the command line. Accepted: decimal
// with an optional sign, in the 32-bit signed range; hexadecimal "0x..." /
// "0X..." or "$..." of up to eight digits, taken as the 32-bit pattern
// (so 0xFFFFFFFF is -1). Anything else, blanks included, throws
// "'<text>' is not a valid integer value".
int32_t parseEventCode(const QString &text);

// The messages of a code as a list, one entry per message (none for a code
// without messages): what the episode lists, the CLI and the report show.
QStringList eventMessageList(gl::sql::Statement &qryCercaErrori, const QString &Lingua, const QString &Tipologia,
                             int32_t CodiceErrore);

// A decoded message text as memo lines: one line per message (an empty text
// gives one empty line).
QString memoEntry(const QString &decoded);

} // namespace gl::events
