#include "Chain.h"

#include <QCryptographicHash>

namespace gl::record {

QByteArray zeroHash() { return QByteArray(64, '0'); }

QByteArray canonicalText(const QString &table, const std::vector<ChainField> &fields, const QByteArray &prevHash)
{
    QByteArray out = "glacelog-chain 1 " + table.toUtf8() + '\n';
    const auto add = [&out](const QByteArray &name, const QByteArray &value) {
        out += name;
        out += ':';
        out += QByteArray::number(value.size());
        out += ':';
        out += value;
        out += '\n';
    };
    for (const ChainField &f : fields) add(f.first.toUtf8(), f.second.toUtf8());
    add("prev", prevHash);
    return out;
}

QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray chainHash(const QString &table, const std::vector<ChainField> &fields, const QByteArray &prevHash)
{
    return sha256Hex(canonicalText(table, fields, prevHash));
}

ChainCheck checkChain(const QString &table, const QString &rowWord, const std::vector<ChainRow> &rows)
{
    ChainCheck c;
    c.lastHash = zeroHash();
    int64_t expectedId = 1;
    for (const ChainRow &r : rows) {
        ++c.rows;
        const auto fail = [&](const QString &why) {
            c.badId = r.id;
            c.fault = QStringLiteral("%1 %2: %3").arg(rowWord).arg(r.id).arg(why);
        };
        if (r.id != expectedId) {
            // A row taken out leaves its number missing; the next row's link is broken as well.
            c.badId = r.id;
            c.fault =
                r.id > expectedId
                    ? QStringLiteral("%1 %2 is missing (the next one is %3)").arg(rowWord).arg(expectedId).arg(r.id)
                    : QStringLiteral("%1 %2: its number is out of sequence").arg(rowWord).arg(r.id);
            return c;
        }
        if (r.prev != c.lastHash) {
            fail(QStringLiteral("its link to the one before does not match"));
            return c;
        }
        if (chainHash(table, r.fields, r.prev) != r.hash) {
            fail(QStringLiteral("its text does not match its hash"));
            return c;
        }
        c.lastHash = r.hash;
        ++expectedId;
    }
    return c;
}

} // namespace gl::record
