#include "PartFile.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace gl::remote {

namespace {

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// A name beside `target` that nobody uses: ".glacelog-XXXXXX.part".
QString tempNameBeside(const QString &target)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString x;
    for (int i = 0; i < 6; ++i) x += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    return QFileInfo(target).absolutePath() + QStringLiteral("/.glacelog-") + x + QStringLiteral(".part");
}

} // namespace

PartFile::PartFile(const QString &target) : target_(target)
{
    // A file without a name until it is whole: nothing to see, nothing left
    // behind even when the program is killed. Mode 0666 lets the umask decide.
    fd_ = ::open(native(QFileInfo(target).absolutePath()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    int err = errno;
    // File systems without unnamed files: a hidden name beside the target.
    if (err == EOPNOTSUPP || err == EISDIR || err == EINVAL) {
        for (int attempt = 0; attempt < 32 && fd_ < 0; ++attempt) {
            temp_ = tempNameBeside(target);
            // O_EXCL: never open someone else's file.
            fd_ = ::open(native(temp_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            err = errno;
            if (fd_ < 0 && err != EEXIST) break;
        }
    }
    if (fd_ < 0) {
        temp_.clear();
        fail(errnoText(err));
    }
}

PartFile::~PartFile() { discard(); }

void PartFile::discard()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!committed_ && !temp_.isEmpty()) ::unlink(native(temp_).constData());
    temp_.clear();
}

void PartFile::fail(const QString &reason) const
{
    throw UserError(
        QStringLiteral("Impossibile scrivere il file \"%1\": %2").arg(QDir::toNativeSeparators(target_), reason));
}

void PartFile::writeAt(uint64_t offset, const char *data, size_t n)
{
    // A large file is sent on to the disk while it arrives (without waiting
    // for it), so the flush at the end has only its tail left to write.
    unflushed_ += n;
    if (unflushed_ >= (8u << 20)) {
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
        unflushed_ = 0;
    }
    while (n > 0) {
        const ssize_t w = ::pwrite(fd_, data, n, off_t(offset));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) fail(errnoText(w < 0 ? errno : ENOSPC));
        data += w;
        offset += uint64_t(w);
        n -= size_t(w);
    }
}

void PartFile::syncTogether(const std::vector<PartFile *> &parts)
{
    if (parts.size() < 2) return;
    struct stat first {};
    if (::fstat(parts.front()->fd_, &first) != 0 || ::syncfs(parts.front()->fd_) != 0) return;
    for (PartFile *p : parts) {
        struct stat st {};
        if (::fstat(p->fd_, &st) == 0 && st.st_dev == first.st_dev) p->synced_ = true;
    }
}

int64_t PartFile::freeBytes() const
{
    struct statvfs st {};
    if (::fstatvfs(fd_, &st) != 0) return -1;
    return int64_t(st.f_bavail) * int64_t(st.f_frsize);
}

int64_t PartFile::fileSystemBytes() const
{
    struct statvfs st {};
    if (::fstatvfs(fd_, &st) != 0) return -1;
    return int64_t(st.f_blocks) * int64_t(st.f_frsize);
}

void PartFile::commit()
{
    if (!synced_ && ::fsync(fd_) != 0) fail(errnoText(errno));
    if (temp_.isEmpty()) {
        // The unnamed file gets its name. A file of that name that appeared
        // meanwhile is replaced, as a rename would: linked under a hidden
        // name first, then renamed over it.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, native(target_).constData(), AT_SYMLINK_FOLLOW) == 0) {
            committed_ = true;
            discard();
            return;
        }
        if (errno != EEXIST) fail(errnoText(errno));
        for (int attempt = 0; attempt < 32 && temp_.isEmpty(); ++attempt) {
            const QString t = tempNameBeside(target_);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, native(t).constData(), AT_SYMLINK_FOLLOW) == 0)
                temp_ = t;
            else if (errno != EEXIST) fail(errnoText(errno));
        }
        if (temp_.isEmpty()) fail(errnoText(EEXIST));
    }
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) fail(errnoText(errno));
    // POSIX rename replaces a file of that name that appeared meanwhile.
    if (::rename(native(temp_).constData(), native(target_).constData()) != 0) fail(errnoText(errno));
    committed_ = true;
    temp_.clear();
}

void PartFile::syncFolder(const QString &dir)
{
    const int dfd = ::open(native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int err = dfd < 0 ? errno : (::fsync(dfd) == 0 ? 0 : errno);
    if (dfd >= 0) ::close(dfd);
    // EINVAL: a file system that cannot flush folders; the files themselves are.
    if (err != 0 && err != EINVAL)
        throw UserError(QStringLiteral("Impossibile scrivere nella cartella \"%1\": %2")
                            .arg(QDir::toNativeSeparators(dir), errnoText(err)));
}

} // namespace gl::remote
