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
#include <sys/statvfs.h>
#include <unistd.h>

namespace gl::remote {

namespace {

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

QByteArray native(const QString &path) { return QFile::encodeName(path); }

} // namespace

PartFile::PartFile(const QString &target) : target_(target)
{
    const QString dir = QFileInfo(target).absolutePath();
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    int err = 0;
    for (int attempt = 0; attempt < 32 && fd_ < 0; ++attempt) {
        QString x;
        for (int i = 0; i < 6; ++i) x += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
        temp_ = dir + QStringLiteral("/.glacelog-") + x + QStringLiteral(".part");
        // O_EXCL: never open someone else's file; mode 0666 lets the umask decide.
        fd_ = ::open(native(temp_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        err = errno;
        if (fd_ < 0 && err != EEXIST) break;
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
    throw UserError(QStringLiteral("Impossibile scrivere il file \"%1\": %2").arg(QDir::toNativeSeparators(target_), reason));
}

void PartFile::writeAt(uint64_t offset, const char *data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::pwrite(fd_, data, n, off_t(offset));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) fail(errnoText(w < 0 ? errno : ENOSPC));
        data += w;
        offset += uint64_t(w);
        n -= size_t(w);
    }
}

int64_t PartFile::freeBytes() const
{
    struct statvfs st {};
    if (::fstatvfs(fd_, &st) != 0) return -1;
    return int64_t(st.f_bavail) * int64_t(st.f_frsize);
}

void PartFile::commit()
{
    if (::fsync(fd_) != 0) fail(errnoText(errno));
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) fail(errnoText(errno));
    // POSIX rename replaces a file of that name that appeared meanwhile.
    if (::rename(native(temp_).constData(), native(target_).constData()) != 0) fail(errnoText(errno));
    committed_ = true;
    // The rename itself is on disk only once the folder is flushed; if that
    // fails the file must not stay under its name, or a truncated copy could
    // be taken for fetched after a power loss.
    const int dfd = ::open(native(QFileInfo(target_).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int err = dfd < 0 ? errno : (::fsync(dfd) == 0 ? 0 : errno);
    if (dfd >= 0) ::close(dfd);
    if (err != 0 && err != EINVAL) { // EINVAL: a file system that cannot flush folders
        ::unlink(native(target_).constData());
        temp_.clear();
        fail(errnoText(err));
    }
    temp_.clear();
}

} // namespace gl::remote
