#include "ZipSplice.h"
#include "ZipBytes.h"

#include <zlib.h>

namespace gl::views {

namespace {

constexpr uint32_t kMax32 = 0xFFFFFFFFu;

void put(QByteArray &b, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i, v >>= 8) b.append(char(v & 0xFF));
}

void putAt(char *p, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i, v >>= 8) p[i] = char(v & 0xFF);
}

} // namespace

DeflatedBlock deflateBlock(const std::string &raw, bool last)
{
    DeflatedBlock b;
    b.size = raw.size();
    b.crc = uint32_t(crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(raw.data()), raw.size()));
    z_stream z{};
    // The library's own settings: default level, raw deflate, default memory.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    // Sheet XML deflates to a tenth or so: room for a quarter, grown if ever needed.
    b.data.resize(raw.size() / 4 + 1024);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.data()));
    z.avail_in = uInt(raw.size());
    size_t done = 0;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef *>(b.data.data() + done);
        z.avail_out = uInt(b.data.size() - done);
        const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        done = b.data.size() - z.avail_out;
        // A sync flush is complete when it left room in the output; Z_FINISH says so itself.
        if (last ? rc == Z_STREAM_END : (rc == Z_OK && z.avail_out > 0)) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            deflateEnd(&z);
            throw std::bad_alloc();
        }
        b.data.resize(b.data.size() * 2);
    }
    deflateEnd(&z);
    b.data.resize(done);
    b.data.shrink_to_fit(); // blocks wait to be joined in order: keep only what they hold
    return b;
}

ZipSplice::ZipSplice(const QString &from, const QString &to, std::function<void(const QString &)> fail)
    : fail_(std::move(fail)), src_(from), out_(to)
{
    if (!src_.open(QIODevice::ReadOnly)) fail_(src_.errorString());
    const QString unexpected = QStringLiteral("pacchetto inatteso dalla libreria");
    const qint64 size = src_.size();
    if (size < 22) fail_(unexpected);
    // libxlsxwriter writes no archive comment and no zip64 records.
    char end[22];
    readAt(uint64_t(size - 22), end, 22);
    if (littleEndian(end, 4) != 0x06054b50) fail_(unexpected);
    const uint64_t count = littleEndian(end + 10, 2), dirSize = littleEndian(end + 12, 4),
                   dirAt = littleEndian(end + 16, 4);
    QByteArray dir(qsizetype(dirSize), Qt::Uninitialized);
    if (dirAt + dirSize > uint64_t(size)) fail_(unexpected);
    readAt(dirAt, dir.data(), dir.size());
    qsizetype p = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (dir.size() - p < 46 || littleEndian(dir.constData() + p, 4) != 0x02014b50) fail_(unexpected);
        const char *h = dir.constData() + p;
        const qsizetype n = qsizetype(littleEndian(h + 28, 2)), x = qsizetype(littleEndian(h + 30, 2)),
                        c = qsizetype(littleEndian(h + 32, 2));
        if (dir.size() - p < 46 + n + x + c) fail_(unexpected);
        Entry e;
        e.versionMadeBy = uint16_t(littleEndian(h + 4, 2));
        e.flags = uint16_t(littleEndian(h + 8, 2));
        e.method = uint16_t(littleEndian(h + 10, 2));
        e.time = uint16_t(littleEndian(h + 12, 2));
        e.date = uint16_t(littleEndian(h + 14, 2));
        e.crc = uint32_t(littleEndian(h + 16, 4));
        e.packed = littleEndian(h + 20, 4);
        e.size = littleEndian(h + 24, 4);
        e.internal = uint16_t(littleEndian(h + 36, 2));
        e.external = uint32_t(littleEndian(h + 38, 4));
        e.offset = littleEndian(h + 42, 4);
        e.name = QByteArray(h + 46, n);
        // Sizes after the data (flag 3) would need their record copied too.
        if (e.flags & 8) fail_(unexpected);
        in_.push_back(e);
        p += 46 + n + x + c;
    }
    if (!out_.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail_(out_.errorString());
}

void ZipSplice::readAt(uint64_t at, char *p, qint64 n)
{
    if (!src_.seek(qint64(at)) || src_.read(p, n) != n) fail_(QStringLiteral("pacchetto della libreria illeggibile"));
}

void ZipSplice::write(const char *p, qint64 n)
{
    if (n > 0 && out_.write(p, n) != n) fail_(out_.errorString());
    pos_ += uint64_t(n);
}

uint64_t ZipSplice::dataStart(const Entry &e)
{
    char local[30];
    readAt(e.offset, local, 30);
    if (littleEndian(local, 4) != 0x04034b50) fail_(QStringLiteral("pacchetto della libreria illeggibile"));
    return e.offset + 30 + littleEndian(local + 26, 2) + littleEndian(local + 28, 2);
}

QByteArray ZipSplice::content(const Entry &e)
{
    QByteArray packed(qsizetype(e.packed), Qt::Uninitialized);
    readAt(dataStart(e), packed.data(), packed.size());
    if (e.method == 0) return packed;
    QByteArray out(qsizetype(e.size), Qt::Uninitialized);
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef *>(packed.data());
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END || z.avail_out != 0) fail_(QStringLiteral("pacchetto della libreria illeggibile"));
    return out;
}

void ZipSplice::copy(const Entry &e)
{
    const uint64_t from = e.offset, to = dataStart(e) + e.packed;
    Entry moved = e;
    moved.offset = pos_;
    std::vector<char> buf(1 << 20);
    for (uint64_t at = from; at < to;) {
        const qint64 n = qint64(std::min<uint64_t>(buf.size(), to - at));
        readAt(at, buf.data(), n);
        write(buf.data(), n);
        at += uint64_t(n);
    }
    written_.push_back(moved);
}

void ZipSplice::beginPart(const Entry &e, bool mayPass4G)
{
    part_ = e;
    part_.method = 8;
    part_.crc = uint32_t(crc32(0, nullptr, 0));
    part_.packed = part_.size = 0;
    part_.offset = headerAt_ = pos_;
    localZip64_ = mayPass4G;
    QByteArray h;
    put(h, 0x04034b50, 4);
    put(h, localZip64_ ? 45 : 20, 2);
    put(h, part_.flags, 2);
    put(h, 8, 2);
    put(h, part_.time, 2);
    put(h, part_.date, 2);
    put(h, 0, 4);                        // CRC-32, filled in by endPart
    put(h, localZip64_ ? kMax32 : 0, 4); // sizes too
    put(h, localZip64_ ? kMax32 : 0, 4);
    put(h, uint64_t(part_.name.size()), 2);
    put(h, localZip64_ ? 20 : 0, 2);
    h += part_.name;
    if (localZip64_) {
        put(h, 1, 2);
        put(h, 16, 2);
        put(h, 0, 8);
        put(h, 0, 8);
    }
    write(h);
}

void ZipSplice::addBlock(const DeflatedBlock &b)
{
    write(b.data.data(), qint64(b.data.size()));
    part_.crc = uint32_t(crc32_combine64(part_.crc, b.crc, z_off64_t(b.size)));
    part_.size += b.size;
    part_.packed += b.data.size();
}

void ZipSplice::endPart()
{
    if (!localZip64_ && (part_.size >= kMax32 || part_.packed >= kMax32)) fail_(QStringLiteral("foglio oltre i 4 GB"));
    char fix[12];
    putAt(fix, part_.crc, 4);
    putAt(fix + 4, localZip64_ ? kMax32 : part_.packed, 4);
    putAt(fix + 8, localZip64_ ? kMax32 : part_.size, 4);
    if (!out_.seek(qint64(headerAt_ + 14)) || out_.write(fix, 12) != 12) fail_(out_.errorString());
    if (localZip64_) {
        char sizes[16];
        putAt(sizes, part_.size, 8);
        putAt(sizes + 8, part_.packed, 8);
        const qint64 at = qint64(headerAt_ + 30 + uint64_t(part_.name.size()) + 4);
        if (!out_.seek(at) || out_.write(sizes, 16) != 16) fail_(out_.errorString());
    }
    if (!out_.seek(qint64(pos_))) fail_(out_.errorString());
    part_.zip64Sizes = localZip64_;
    written_.push_back(part_);
}

void ZipSplice::finish()
{
    const uint64_t dirAt = pos_;
    for (const Entry &e : written_) {
        // A part with zip64 sizes in its local header gives them here too.
        const bool bigSize = e.zip64Sizes || e.size >= kMax32, bigPacked = e.zip64Sizes || e.packed >= kMax32,
                   bigOffset = e.offset >= kMax32;
        QByteArray extra;
        if (bigSize || bigPacked || bigOffset) {
            QByteArray fields;
            if (bigSize) put(fields, e.size, 8);
            if (bigPacked) put(fields, e.packed, 8);
            if (bigOffset) put(fields, e.offset, 8);
            put(extra, 1, 2);
            put(extra, uint64_t(fields.size()), 2);
            extra += fields;
        }
        QByteArray h;
        put(h, 0x02014b50, 4);
        put(h, e.versionMadeBy, 2);
        put(h, extra.isEmpty() ? 20 : 45, 2);
        put(h, e.flags, 2);
        put(h, e.method, 2);
        put(h, e.time, 2);
        put(h, e.date, 2);
        put(h, e.crc, 4);
        put(h, bigPacked ? kMax32 : e.packed, 4);
        put(h, bigSize ? kMax32 : e.size, 4);
        put(h, uint64_t(e.name.size()), 2);
        put(h, uint64_t(extra.size()), 2);
        put(h, 0, 2); // comment
        put(h, 0, 2); // disk
        put(h, e.internal, 2);
        put(h, e.external, 4);
        put(h, bigOffset ? kMax32 : e.offset, 4);
        h += e.name;
        h += extra;
        write(h);
    }
    const uint64_t dirSize = pos_ - dirAt, count = written_.size();
    QByteArray end;
    if (dirAt >= kMax32 || dirSize >= kMax32 || count >= 0xFFFF) {
        const uint64_t recordAt = pos_;
        put(end, 0x06064b50, 4);
        put(end, 44, 8);
        put(end, 45, 2);
        put(end, 45, 2);
        put(end, 0, 4);
        put(end, 0, 4);
        put(end, count, 8);
        put(end, count, 8);
        put(end, dirSize, 8);
        put(end, dirAt, 8);
        put(end, 0x07064b50, 4);
        put(end, 0, 4);
        put(end, recordAt, 8);
        put(end, 1, 4);
    }
    put(end, 0x06054b50, 4);
    put(end, 0, 2);
    put(end, 0, 2);
    put(end, std::min<uint64_t>(count, 0xFFFF), 2);
    put(end, std::min<uint64_t>(count, 0xFFFF), 2);
    put(end, std::min<uint64_t>(dirSize, kMax32), 4);
    put(end, std::min<uint64_t>(dirAt, kMax32), 4);
    put(end, 0, 2);
    write(end);
    if (!out_.flush()) fail_(out_.errorString());
    out_.close();
    if (out_.error() != QFileDevice::NoError) fail_(out_.errorString());
}

} // namespace gl::views
