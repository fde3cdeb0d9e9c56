#include "ReplacingFile.h"

#include "Errors.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gl::views {

QString cannotWriteText(const QString &path, const QString &reason)
{
    return QStringLiteral("Impossibile scrivere il file %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

namespace {

// Every temporary entry of ours starts so: a private folder ".glacelog-XXXXXX"
// now, a loose ".glacelog-<hex>.tmp" file from earlier versions.
constexpr char kTempPrefix[] = ".glacelog-";

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

[[noreturn]] void refuse(const QString &path, const QString &reason) { throw UserError(cannotWriteText(path, reason)); }

// A folder where anyone may create entries but only their owner may remove
// them (the system's temporary folder): links there are someone's bait.
bool sharedStickyFolder(const QString &dir)
{
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0) return false;
    return (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
}

// The file a chosen name stands for. Links are followed one by one, each
// checked where it lies: our own link in a folder of ours is a shortcut the
// user made; any other link may have been planted to make us replace a file
// of the user's (the kernel's protection for sticky folders does not apply
// when we resolve the link ourselves).
QString resolveTarget(const QString &chosen)
{
    QString path = QFileInfo(chosen).absoluteFilePath();
    bool viaLink = false;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        const QByteArray p = QFile::encodeName(path);
        if (::lstat(p.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            if (viaLink && !QFileInfo::exists(path))
                refuse(QFileInfo(chosen).absoluteFilePath(), QStringLiteral("collegamento simbolico interrotto"));
            return QDir::cleanPath(path);
        }
        const QString dir = QFileInfo(path).absolutePath();
        if (sharedStickyFolder(dir)) refuse(path, QStringLiteral("collegamento simbolico in una cartella condivisa"));
        if (st.st_uid != ::geteuid()) refuse(path, QStringLiteral("collegamento simbolico di un altro utente"));
        QByteArray link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(p.constData(), link.data(), link.size());
        if (n < 0 || n >= link.size()) refuse(path, errnoText(n < 0 ? errno : ENAMETOOLONG));
        link.truncate(n);
        const QString to = QFile::decodeName(link);
        path = QDir::cleanPath(QDir::isAbsolutePath(to) ? to : dir + QLatin1Char('/') + to);
        viaLink = true;
    }
    refuse(chosen, QStringLiteral("troppi collegamenti simbolici"));
}

// Takes the lock an export holds on its private folder; one that can be
// taken belongs to no running export.
bool unlocked(int fd) { return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// Removes what a killed export left in the folder: our own temporary files
// and private folders that no running export holds.
void removeStaleTemporaries(int dirFd)
{
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return;
    DIR *d = ::fdopendir(listFd);
    if (!d) {
        ::close(listFd);
        return;
    }
    ::rewinddir(d);
    while (const dirent *e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (!name.startsWith(kTempPrefix)) continue;
        struct stat st {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::geteuid()) continue;
        if (S_ISREG(st.st_mode) && name.endsWith(".tmp")) {
            const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (unlocked(fd)) ::unlinkat(dirFd, name.constData(), 0);
            if (fd >= 0) ::close(fd);
        } else if (S_ISDIR(st.st_mode)) {
            const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (unlocked(fd)) {
                if (const int inner = ::dup(fd); inner >= 0) {
                    if (DIR *sub = ::fdopendir(inner)) {
                        while (const dirent *s = ::readdir(sub))
                            if (std::strcmp(s->d_name, ".") != 0 && std::strcmp(s->d_name, "..") != 0)
                                ::unlinkat(fd, s->d_name, 0);
                        ::closedir(sub);
                    } else {
                        ::close(inner);
                    }
                }
                ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR);
            }
            if (fd >= 0) ::close(fd);
        }
    }
    ::closedir(d);
}

} // namespace

ReplacingFile::ReplacingFile(const QString &target)
{
    try {
        open(target);
    } catch (...) {
        // No destructor runs for an object whose constructor throws.
        removeTemporary();
        if (dirFd_ >= 0) ::close(dirFd_);
        throw;
    }
}

void ReplacingFile::open(const QString &target)
{
    if (QFileInfo(target).fileName().isEmpty())
        throw UserError(cannotWriteText(target, QStringLiteral("nome di file vuoto")));
    target_ = resolveTarget(target);
    const QFileInfo fi(target_);
    const QByteArray name = QFile::encodeName(fi.fileName());

    // Everything from here on is relative to the folder opened once, and the
    // target itself is only looked at, never followed: the rename replaces
    // whatever entry holds its name, a link planted meanwhile included.
    dirFd_ = ::open(QFile::encodeName(fi.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) refuse(target_, errnoText(errno));
    struct stat st {};
    const bool exists = ::fstatat(dirFd_, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) refuse(target_, QStringLiteral("è una cartella"));
        // Renaming over a device, a FIFO or a socket would put a plain file in
        // its place (as root, /dev/null itself).
        if (!S_ISREG(st.st_mode)) refuse(target_, QStringLiteral("non è un file regolare"));
        // Renaming over a file ignores its own permissions: a file the user may
        // not write stays protected, as it would against opening it for writing.
        if (::faccessat(dirFd_, name.constData(), W_OK, AT_EACCESS) != 0)
            refuse(target_, QStringLiteral("file di sola lettura"));
    }

    removeStaleTemporaries(dirFd_);

    // mkdtemp makes the folder 0700: no other user can create, rename or
    // replace anything in it, so the name handed to a library stays ours.
    QByteArray tmpl = QFile::encodeName(fi.absolutePath()) + '/' + kTempPrefix + "XXXXXX";
    if (!::mkdtemp(tmpl.data())) refuse(target_, errnoText(errno));
    privateDir_ = QFile::decodeName(tmpl);
    privateFd_ = ::open(tmpl.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (privateFd_ < 0 || ::flock(privateFd_, LOCK_EX) != 0) {
        const int e = errno;
        removeTemporary();
        refuse(target_, errnoText(e));
    }
    // New files get the usual permissions (umask applied); a replaced file keeps its own.
    tempFd_ = ::openat(privateFd_, "content.tmp", O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (tempFd_ < 0 || (exists && ::fchmod(tempFd_, st.st_mode & 07777) != 0)) {
        const int e = errno;
        removeTemporary();
        refuse(target_, errnoText(e));
    }
    temp_ = privateDir_ + QStringLiteral("/content.tmp");
    if (!file_.open(tempFd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        removeTemporary();
        refuse(target_, file_.errorString());
    }
}

ReplacingFile::~ReplacingFile()
{
    removeTemporary();
    if (dirFd_ >= 0) ::close(dirFd_);
}

void ReplacingFile::removeTemporary()
{
    if (file_.isOpen()) file_.close();
    if (tempFd_ >= 0) ::close(tempFd_);
    tempFd_ = -1;
    if (privateFd_ >= 0) {
        if (!committed_) ::unlinkat(privateFd_, "content.tmp", 0);
        ::close(privateFd_);
        privateFd_ = -1;
    }
    if (!privateDir_.isEmpty()) ::rmdir(QFile::encodeName(privateDir_).constData());
    privateDir_.clear();
}

void ReplacingFile::commit()
{
    // The content on the disk before the name points at it, and the folder's
    // new entry after: a power cut leaves the old file or the whole new one.
    if (file_.isOpen() && !file_.flush()) refuse(target_, file_.errorString());
    if (::fsync(tempFd_) != 0) refuse(target_, errnoText(errno));
    const QByteArray name = QFile::encodeName(QFileInfo(target_).fileName());
    if (::renameat(privateFd_, "content.tmp", dirFd_, name.constData()) != 0) refuse(target_, errnoText(errno));
    committed_ = true;
    removeTemporary();
    ::fsync(dirFd_);
}

} // namespace gl::views
