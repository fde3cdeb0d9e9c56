#include "PackageCheck.h"
#include "ZipBytes.h"

#include <QFile>
#include <vector>
#include <zlib.h>

namespace gl::views {

namespace {

bool sig(const char *p, const char *s) { return memcmp(p, s, 4) == 0; }

struct Entry {
    QString name;
    int method = 0;
    quint64 crc = 0, packed = 0, size = 0, offset = 0;
};

constexpr qint64 kEndRecord = 22;
constexpr qint64 kMaxComment = 0xFFFF;
constexpr quint64 kMaxDirectory = 64u << 20;

// The central directory; false when it cannot be read.
bool readDirectory(QFile &f, std::vector<Entry> &out)
{
    if (f.size() < kEndRecord) return false;
    const qint64 tailFrom = std::max<qint64>(0, f.size() - kEndRecord - kMaxComment);
    if (!f.seek(tailFrom)) return false;
    const QByteArray tail = f.readAll();
    const qsizetype at = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (at < 0 || tail.size() - at < kEndRecord) return false;
    const char *e = tail.constData() + at;
    quint64 entries = littleEndian(e + 10, 2), dirSize = littleEndian(e + 12, 4), dirOffset = littleEndian(e + 16, 4);
    // Past 4 GB (a sheet of long rows) the sizes are in the zip64 record,
    // found through its locator just before the end record.
    if (entries == 0xFFFF || dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF) {
        const qint64 locatorAt = tailFrom + at - 20;
        if (locatorAt < 0 || !f.seek(locatorAt)) return false;
        const QByteArray locator = f.read(20);
        if (locator.size() < 20 || !sig(locator.constData(), "PK\x06\x07")) return false;
        if (!f.seek(qint64(littleEndian(locator.constData() + 8, 8)))) return false;
        const QByteArray record = f.read(56);
        if (record.size() < 56 || !sig(record.constData(), "PK\x06\x06")) return false;
        entries = littleEndian(record.constData() + 32, 8);
        dirSize = littleEndian(record.constData() + 40, 8);
        dirOffset = littleEndian(record.constData() + 48, 8);
    }
    if (dirSize > kMaxDirectory || !f.seek(qint64(dirOffset))) return false;
    const QByteArray dir = f.read(qint64(dirSize));
    if (quint64(dir.size()) != dirSize) return false;

    qsizetype p = 0;
    for (quint64 i = 0; i < entries; ++i) {
        if (dir.size() - p < 46 || !sig(dir.constData() + p, "PK\x01\x02")) return false;
        const char *h = dir.constData() + p;
        const qsizetype nameLen = qsizetype(littleEndian(h + 28, 2)), extraLen = qsizetype(littleEndian(h + 30, 2)),
                        commentLen = qsizetype(littleEndian(h + 32, 2));
        if (dir.size() - p < 46 + nameLen + extraLen + commentLen) return false;
        Entry en{QString::fromUtf8(h + 46, nameLen),
                 int(littleEndian(h + 10, 2)),
                 littleEndian(h + 16, 4),
                 littleEndian(h + 20, 4),
                 littleEndian(h + 24, 4),
                 littleEndian(h + 42, 4)};
        // Fields too large for their place are in the zip64 extra field, in this order.
        quint64 *const large[] = {&en.size, &en.packed, &en.offset};
        for (qsizetype x = p + 46 + nameLen; x + 4 <= p + 46 + nameLen + extraLen;) {
            const quint64 id = littleEndian(dir.constData() + x, 2), len = littleEndian(dir.constData() + x + 2, 2);
            if (x + 4 + qsizetype(len) > p + 46 + nameLen + extraLen) return false;
            if (id == 1) {
                qsizetype at = x + 4;
                for (quint64 *v : large)
                    if (*v == 0xFFFFFFFF) {
                        if (at + 8 > x + 4 + qsizetype(len)) return false;
                        *v = littleEndian(dir.constData() + at, 8);
                        at += 8;
                    }
            }
            x += 4 + qsizetype(len);
        }
        out.push_back(en);
        p += 46 + nameLen + extraLen + commentLen;
    }
    return true;
}

// Inflates one part, keeping its first and last bytes and its checksum; false
// when the compressed data is damaged.
bool unpack(QFile &f, const Entry &en, QByteArray &head, QByteArray &tail, quint64 &size, uLong &crc)
{
    if (!f.seek(qint64(en.offset))) return false;
    const QByteArray local = f.read(30);
    if (local.size() < 30 || !sig(local.constData(), "PK\x03\x04")) return false;
    if (!f.seek(
            qint64(en.offset + 30 + littleEndian(local.constData() + 26, 2) + littleEndian(local.constData() + 28, 2))))
        return false;

    constexpr int kHead = 512, kTail = 512;
    const auto keep = [&](const char *d, qsizetype n) {
        if (head.size() < kHead) head.append(d, std::min<qsizetype>(n, kHead - head.size()));
        if (n >= kTail) tail = QByteArray(d + n - kTail, kTail);
        else tail = (tail + QByteArray(d, n)).right(kTail);
        size += quint64(n);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(d), uInt(n));
    };
    quint64 left = en.packed;
    std::vector<char> in(1 << 18), out(1 << 18);
    if (en.method == 0) {
        while (left > 0) {
            const qint64 n = f.read(in.data(), qint64(std::min<quint64>(left, in.size())));
            if (n <= 0) return false;
            keep(in.data(), n);
            left -= quint64(n);
        }
        return true;
    }
    if (en.method != 8) return false;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            if (left == 0) break;
            const qint64 n = f.read(in.data(), qint64(std::min<quint64>(left, in.size())));
            if (n <= 0) break;
            left -= quint64(n);
            z.next_in = reinterpret_cast<Bytef *>(in.data());
            z.avail_in = uInt(n);
        }
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        keep(out.data(), qsizetype(out.size() - z.avail_out));
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// The root element's name: the first tag that is no declaration or comment.
QByteArray rootName(const QByteArray &head)
{
    for (qsizetype i = head.indexOf('<'); i >= 0; i = head.indexOf('<', i + 1)) {
        if (i + 1 >= head.size() || head[i + 1] == '?' || head[i + 1] == '!') continue;
        qsizetype j = i + 1;
        while (j < head.size() && head[j] != ' ' && head[j] != '>' && head[j] != '/' && head[j] != '\r' &&
               head[j] != '\n')
            ++j;
        return head.mid(i + 1, j - i - 1);
    }
    return {};
}

} // namespace

QString packageDefect(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return f.errorString();
    std::vector<Entry> entries;
    if (!readDirectory(f, entries) || entries.empty()) return QStringLiteral("il file non è un pacchetto zip completo");
    for (const Entry &en : entries) {
        QByteArray head, tail;
        quint64 size = 0;
        uLong crc = crc32(0, nullptr, 0);
        const QString broken = QStringLiteral("la parte %1 è incompleta").arg(en.name);
        if (!unpack(f, en, head, tail, size, crc) || size != en.size || crc != en.crc) return broken;
        if (!en.name.endsWith(u".xml") && !en.name.endsWith(u".rels")) continue;
        const QByteArray root = rootName(head);
        const QByteArray end = tail.trimmed();
        if (root.isEmpty() || !(end.endsWith("</" + root + ">") || (end.endsWith("/>") && end.count('<') <= 2)))
            return broken;
    }
    return {};
}

} // namespace gl::views
