#include "OutsideFile.h"

#include "Errors.h"
#include "NativeName.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gl::sql {

namespace {

QString systemText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

[[noreturn]] void refuse(const QString &file, const QString &why)
{
    throw UserError(QStringLiteral("Unable to open database file %1: %2").arg(file, why));
}

std::optional<struct stat> statOf(const QByteArray &path, int &error)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        error = errno;
        return std::nullopt;
    }
    return st;
}

// The first `n` bytes of a regular file (fewer when it is shorter).
QByteArray head(const QByteArray &path, int n)
{
    QByteArray b(n, '\0');
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    qsizetype got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, b.data() + got, size_t(n - got));
        if (r <= 0) break;
        got += r;
    }
    ::close(fd);
    b.truncate(got);
    return b;
}

uint32_t be32(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData() + at);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// What the database header (the first 100 bytes) says.
struct Header {
    bool sqlite = false;
    bool wal = false;        // bytes 18 and 19 are 2: the file is in WAL mode
    qint64 expectedSize = 0; // page size times page count; 0 when the header does not say
};

Header readHeader(const QByteArray &path)
{
    const QByteArray b = head(path, 100);
    Header h;
    if (b.size() < 100 || !b.startsWith(QByteArray("SQLite format 3\0", 16))) return h;
    h.sqlite = true;
    h.wal = b[18] == 2 && b[19] == 2;
    const uint32_t raw = uint32_t(static_cast<unsigned char>(b[16])) << 8 | static_cast<unsigned char>(b[17]);
    const qint64 pageSize = raw == 1 ? 65536 : raw;
    // The page count is to be trusted only when the change counter (24) and the
    // "version valid for" number (92) agree: writers before SQLite 3.7.0 left
    // it stale, and SQLite then takes the file's size.
    const uint32_t pages = be32(b, 28);
    if (pages != 0 && be32(b, 24) == be32(b, 92) && pageSize >= 512 && (pageSize & (pageSize - 1)) == 0)
        h.expectedSize = pageSize * qint64(pages);
    return h;
}

// A journal that SQLite would roll back: present, not empty, its header not
// zeroed (a journal kept after a commit, in PERSIST mode, has it zeroed).
bool hotJournal(const QByteArray &journal)
{
    int error = 0;
    const auto st = statOf(journal, error);
    if (!st || !S_ISREG(st->st_mode) || st->st_size == 0) return false;
    const QByteArray b = head(journal, 1);
    return !b.isEmpty() && b[0] != '\0';
}

} // namespace

QString unfinishedWriteText()
{
    return QStringLiteral("the file holds an unfinished write (a -journal file beside it); it was left as it is");
}

QByteArray resolvedPath(const QString &path)
{
    const QByteArray native = bytesFromName(path);
    char *real = ::realpath(native.constData(), nullptr);
    if (!real) return native;
    QByteArray r(real);
    std::free(real);
    return r;
}

OutsideOpen prepareOutsideOpen(const QString &path, bool noSideFiles)
{
    const QString shown = shownName(path);
    const QByteArray native = bytesFromName(path);
    const QByteArray real = resolvedPath(path);
    // A link's -journal and -wal lie beside its target, where SQLite looks for
    // them; the messages name them there.
    struct stat link {};
    const bool isLink = ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode);
    const QString side = isLink ? shownName(nameFromBytes(real)) : shown;

    int error = 0;
    const auto st = statOf(real, error);
    if (!st && error != ENOENT) refuse(shown, systemText(error));
    if (!st && isLink) refuse(shown, QStringLiteral("a link to a file that does not exist"));
    // (SQLite says more of a file that is missing.) Opening a FIFO waits for a
    // writer for ever, and a device is no database: only regular files are
    // read, and the same for the journal files SQLite would open beside them.
    if (st && !S_ISREG(st->st_mode)) refuse(shown, QStringLiteral("not a regular file"));
    for (const char *suffix : {"-journal", "-wal"}) {
        const QByteArray p = real + suffix;
        int e = 0;
        const auto s = statOf(p, e);
        struct stat l {};
        if (!s && e == ENOENT && ::lstat(p.constData(), &l) != 0) continue; // none there
        if (!s || !S_ISREG(s->st_mode))
            refuse(side + QLatin1String(suffix),
                   s || e == ENOENT ? QStringLiteral("not a regular file") : systemText(e));
    }
    // SQLite takes an empty file for an empty database, and deletes a -wal
    // file it finds beside one, read-only or not.
    if (st && st->st_size == 0) refuse(shown, QStringLiteral("the file is empty"));

    QByteArray absolute = real;
    if (!absolute.startsWith('/')) absolute = bytesFromName(QFileInfo(path).absoluteFilePath());
    // SQLite's own error would be "unable to open database file". Its limit
    // keeps room for the "-journal" it may add to the name.
    const sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    const int longest = vfs ? vfs->mxPathname - int(sizeof("-journal") - 1) : INT_MAX;
    if (absolute.size() > longest)
        refuse(shown, QStringLiteral("its path is %1 bytes long, and SQLite opens files by paths of at most %2 bytes; "
                                     "move the folder nearer to the top of the file system")
                          .arg(absolute.size())
                          .arg(longest));

    OutsideOpen o;
    o.uri = "file:" + absolute.toPercentEncoding("/") + "?mode=ro";
    if (!st) return o;
    const Header h = readHeader(real);
    int e = 0;
    const auto wal = statOf(real + "-wal", e);
    const bool walContent = wal && wal->st_size > 0;
    // A file opened immutable is read without a look at its -journal: refuse a
    // half-done write the way SQLite does for a file in rollback mode.
    if (h.wal && hotJournal(real + "-journal")) refuse(shown, unfinishedWriteText());
    // With a -wal, the file's own header may lag behind the log's pages.
    if (!walContent && h.expectedSize > 0 && st->st_size < h.expectedSize)
        refuse(shown,
               QStringLiteral("the file is cut short: %1 of %2 bytes").arg(qint64(st->st_size)).arg(h.expectedSize));
    if (h.wal && !walContent) {
        o.uri += "&immutable=1";
    } else if (walContent && noSideFiles) {
        o.uri += "&vfs=unix-none";
        o.privateWalIndex = true;
    }
    return o;
}

void limitOutsideConnection(sqlite3 *db)
{
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kOutsideValueBytes);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, kOutsideSqlBytes);
}

} // namespace gl::sql
