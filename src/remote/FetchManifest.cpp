#include "FetchManifest.h"

#include "Errors.h"
#include "PartFile.h"
#include "SiteLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace gl::remote {

namespace {

QByteArray line(const QByteArray &raw, const RemoteStamp &s)
{
    return QByteArray::number(s.size) + ' ' + QByteArray::number(s.mtime) + ' ' + raw + '\n';
}

} // namespace

FetchManifest::FetchManifest(const QString &siteDir)
    : path_(QDir(siteDir).filePath(QString::fromLatin1(kManifestFileName)))
{
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray all = f.readAll();
    cutShort_ = !all.isEmpty() && !all.endsWith('\n');
    qsizetype at = 0;
    for (;;) {
        const qsizetype nl = all.indexOf('\n', at);
        if (nl < 0) break; // none left, or a last line cut short
        const QByteArray l = all.mid(at, nl - at);
        at = nl + 1;
        const qsizetype a = l.indexOf(' '), b = a < 0 ? -1 : l.indexOf(' ', a + 1);
        if (b < 0 || b + 1 >= l.size()) continue;
        bool ok1 = false, ok2 = false;
        const RemoteStamp s{l.left(a).toLongLong(&ok1), l.mid(a + 1, b - a - 1).toLongLong(&ok2)};
        if (!ok1 || !ok2) continue;
        stamps_.insert(l.mid(b + 1), s);
        ++lines_;
    }
    if (lines_ > 2 * stamps_.size() + 64) rewrite();
}

FetchManifest::~FetchManifest()
{
    if (fd_ >= 0) ::close(fd_);
}

RemoteStamp FetchManifest::find(const QByteArray &raw) const
{
    std::lock_guard<std::mutex> l(m_);
    return stamps_.value(raw, RemoteStamp{});
}

bool FetchManifest::contains(const QByteArray &raw) const
{
    std::lock_guard<std::mutex> l(m_);
    return stamps_.contains(raw);
}

void FetchManifest::fail(int err) const
{
    throw UserError(QStringLiteral("Impossibile scrivere il file \"%1\": %2")
                        .arg(QDir::toNativeSeparators(path_), QString::fromLocal8Bit(std::strerror(err))));
}

void FetchManifest::rewrite()
{
    QByteArray all;
    for (auto it = stamps_.cbegin(); it != stamps_.cend(); ++it) all += line(it.key(), it.value());
    try {
        PartFile part(path_);
        part.writeAt(0, all.constData(), size_t(all.size()));
        part.commit();
        lines_ = int(stamps_.size());
        cutShort_ = false;
    } catch (const UserError &) {
        // The long journal still reads the same: rewriting it is only tidying.
    }
}

void FetchManifest::record(const QByteArray &raw, const RemoteStamp &stamp)
{
    std::lock_guard<std::mutex> l(m_);
    if (fd_ < 0) {
        fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) fail(errno);
    }
    const QByteArray text = (cutShort_ ? QByteArray("\n") : QByteArray()) + line(raw, stamp);
    // One write per line: with O_APPEND it lands whole at the end.
    ssize_t w;
    do {
        w = ::write(fd_, text.constData(), size_t(text.size()));
    } while (w < 0 && errno == EINTR);
    if (w != text.size()) fail(w < 0 ? errno : ENOSPC);
    cutShort_ = false;
    stamps_.insert(raw, stamp);
    ++lines_;
}

void FetchManifest::sync()
{
    std::lock_guard<std::mutex> l(m_);
    if (fd_ >= 0 && ::fsync(fd_) != 0 && errno != EINVAL) fail(errno);
}

bool FetchManifest::changedSince(const RemoteStamp &fetched, const RemoteStamp &listed)
{
    return (listed.size >= 0 && listed.size > fetched.size) || (listed.mtime >= 0 && listed.mtime > fetched.mtime);
}

} // namespace gl::remote
