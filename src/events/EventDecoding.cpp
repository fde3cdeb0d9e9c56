#include "EventDecoding.h"

#include "Errors.h"

namespace gl::events {

QString IntToBin(uint32_t Value)
{
    QString out;
    // 24 digits and the 5 blanks between the groups.
    out.reserve(29);
    for (int bit = 23; bit >= 0; --bit) {
        out += (Value >> bit) & 1u ? QLatin1Char('1') : QLatin1Char('0');
        if (bit % 4 == 0 && bit > 0) out += QLatin1Char(' ');
    }
    return out;
}

QStringList eventMessageList(gl::sql::Statement &qryCercaErrori, const QString &Lingua, const QString &Tipologia,
                             int32_t CodiceErrore)
{
    return decodeEventCode(qryCercaErrori, Lingua, Tipologia, CodiceErrore)
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QString decodeEventCode(gl::sql::Statement &qryCercaErrori, const QString &Lingua, const QString &Tipologia,
                        int32_t CodiceErrore)
{
    const QString bits = IntToBin(uint32_t(CodiceErrore));
    QString result;
    // Positions are the stored keys of Errori.Bit_Numero: 0..29 over the
    // grouped text counted from 1, blanks included, with 0 reading the first
    // character again. Rows were entered against this numbering.
    for (int k = 0; k <= bits.size(); ++k) {
        if (bits.at(std::max(k, 1) - 1) != QLatin1Char('1')) continue;
        qryCercaErrori.close();
        qryCercaErrori.setParam(QStringLiteral("Lingua"), Lingua);
        qryCercaErrori.setParam(QStringLiteral("Tipologia"), Tipologia);
        qryCercaErrori.setParam(QStringLiteral("Bit_Numero"), k);
        qryCercaErrori.open();
        const QString text = qryCercaErrori.fieldText(QStringLiteral("Bit_Errore"));
        qryCercaErrori.close();
        if (!text.isEmpty()) result += text + QStringLiteral("\r\n");
    }
    return result;
}

static bool parseHex(QStringView digits, int32_t &out)
{
    if (digits.isEmpty() || digits.size() > 8) return false;
    uint32_t v = 0;
    for (QChar c : digits) {
        const int d = c.isDigit()                                        ? c.unicode() - '0'
                      : (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ? c.unicode() - 'a' + 10
                      : (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ? c.unicode() - 'A' + 10
                                                                         : -1;
        // isDigit() also accepts digits of other scripts, whose d would be far above 9; the 127
        // limit rejects them.
        if (d < 0 || c.unicode() > 127) return false;
        v = v * 16 + uint32_t(d);
    }
    out = int32_t(v);
    return true;
}

static bool parseDecimal(QStringView s, int32_t &out)
{
    bool negative = false;
    if (!s.isEmpty() && (s.front() == QLatin1Char('-') || s.front() == QLatin1Char('+'))) {
        negative = s.front() == QLatin1Char('-');
        s = s.mid(1);
    }
    if (s.isEmpty()) return false;
    while (s.size() > 1 && s.front() == QLatin1Char('0')) s = s.mid(1);
    // Counted after the leading zeros are gone, so "000000000012" still gives 12. Ten digits
    // cannot overflow the 64-bit sum.
    if (s.size() > 10) return false;
    int64_t v = 0;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        v = v * 10 + (c.unicode() - '0');
    }
    // Negated before the range check, so that -2147483648 passes while 2147483648 does not.
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = int32_t(v);
    return true;
}

int32_t parseEventCode(const QString &text)
{
    int32_t v = 0;
    const QStringView s(text);
    // A sign before a hexadecimal prefix leads to parseDecimal, which refuses the 'x' or '$'.
    const bool ok = s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? parseHex(s.mid(2), v)
                    : s.startsWith(QLatin1Char('$'))                       ? parseHex(s.mid(1), v)
                                                                           : parseDecimal(s, v);
    if (!ok) throw UserError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

QString memoEntry(const QString &decoded)
{
    QString t = decoded;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Drops the last message's line end, which would show as an extra empty line: "A\r\nB\r\n"
    // becomes "A\nB".
    if (t.endsWith(QLatin1Char('\n'))) t.chop(1);
    return t;
}

} // namespace gl::events
