#include "WalCheck.h"

#include "NativeName.h"
#include "OutsideFile.h"

#include <QFile>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gl::devicelog {

namespace {

constexpr int kHeaderBytes = 32, kFrameHeaderBytes = 24;

uint32_t be32(const uchar *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t le32(const uchar *p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

// SQLite's log checksum: pairs of 32-bit words (in the byte order the
// header's magic names) summed into two running values.
struct Checksum {
    uint32_t s0 = 0, s1 = 0;
    bool bigEndian = false;
    void add(const uchar *p, qsizetype n)
    {
        for (qsizetype i = 0; i + 8 <= n; i += 8) {
            s0 += (bigEndian ? be32(p + i) : le32(p + i)) + s1;
            s1 += (bigEndian ? be32(p + i + 4) : le32(p + i + 4)) + s0;
        }
    }
};

} // namespace

std::optional<QString> walLossWarning(const QString &dbPath, const QString &shown)
{
    // SQLite reads the -wal beside the file a link leads to; the warning names it there.
    const QByteArray real = sql::resolvedPath(dbPath);
    struct stat link {};
    const bool isLink = ::lstat(bytesFromName(dbPath).constData(), &link) == 0 && S_ISLNK(link.st_mode);
    const QByteArray walPath = real + "-wal";
    const int fd = ::open(walPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt; // none (SQLite said more of one it could not open)
    QFile wal;
    if (!wal.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    const qint64 size = wal.size();
    if (size == 0) return std::nullopt;
    const QString name = (isLink ? shownName(nameFromBytes(real)) : shown) + QStringLiteral("-wal");

    QByteArray head = wal.read(kHeaderBytes);
    const bool whole = head.size() == kHeaderBytes;
    head.resize(kHeaderBytes, '\0');
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    const uint32_t magic = be32(h), pageSize = be32(h + 8);
    Checksum sum;
    sum.bigEndian = magic & 1;
    sum.add(h, 24);
    const bool pageSizeOk = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    if (!whole || (magic & ~1u) != 0x377f0682u || be32(h + 4) != 3007000u || !pageSizeOk || sum.s0 != be32(h + 24) ||
        sum.s1 != be32(h + 28))
        return QStringLiteral(
                   "%1: the log's header is damaged, so none of its %2 bytes were read; readings may be missing")
            .arg(name)
            .arg(size);
    const uint32_t salt1 = be32(h + 16), salt2 = be32(h + 20);

    // SQLite reads frames while they are intact and keeps those up to the
    // last commit among them: `kept` frames. Every later frame of the same
    // generation (same salts), whole or cut off mid-write, is lost.
    const qint64 frameBytes = kFrameHeaderBytes + qint64(pageSize);
    qint64 index = 0, kept = 0, lost = 0;
    bool intact = true;
    std::vector<qint64> ours; // indexes of this generation's frames
    for (;; ++index) {
        const QByteArray frame = wal.read(frameBytes);
        if (frame.size() < 16) break;
        const auto *f = reinterpret_cast<const uchar *>(frame.constData());
        const bool sameSalts = be32(f + 8) == salt1 && be32(f + 12) == salt2;
        if (sameSalts) ours.push_back(index);
        if (frame.size() < frameBytes) {
            intact = false;
            break;
        }
        if (!intact) continue;
        sum.add(f, 8);
        sum.add(f + kFrameHeaderBytes, qsizetype(pageSize));
        intact = sameSalts && be32(f) != 0 && sum.s0 == be32(f + 16) && sum.s1 == be32(f + 20);
        if (intact && be32(f + 4) != 0) kept = index + 1;
    }
    for (const qint64 i : ours)
        if (i >= kept) ++lost;
    if (lost == 0) return std::nullopt;
    return QStringLiteral(
               "%1: %2 frames of the log were not read (damaged or never committed); readings may be missing")
        .arg(name)
        .arg(lost);
}

} // namespace gl::devicelog
