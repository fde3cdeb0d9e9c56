#include "SiteLock.h"

#include "Errors.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace gl::remote {

bool isReservedLocalName(const QByteArray &raw)
{
    // A site with an empty name is fetched into the program's own folder,
    // where Qt reads a qt.conf at start-up (it can point the plugin search
    // at downloaded files): never let a server put one there.
    return raw == kLockFileName || raw == kManifestFileName || raw.toLower() == "qt.conf";
}

SiteLock::SiteLock(const QString &siteDir)
{
    const QString path = QDir(siteDir).filePath(QString::fromLatin1(kLockFileName));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw UserError(QStringLiteral("Impossibile scrivere nella cartella \"%1\": %2")
                            .arg(QDir::toNativeSeparators(siteDir), QString::fromLocal8Bit(std::strerror(errno))));
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return; // busy()
        throw UserError(QStringLiteral("Impossibile bloccare la cartella \"%1\": %2")
                            .arg(QDir::toNativeSeparators(siteDir), QString::fromLocal8Bit(std::strerror(err))));
    }
    fd_ = fd;
}

SiteLock::~SiteLock()
{
    if (fd_ >= 0) ::close(fd_); // releases the lock
}

} // namespace gl::remote
