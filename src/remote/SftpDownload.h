#pragma once
// The SFTP download of one site (ScaricoFileFTP): SSH connection with
// password login and host-key check, listing of the remote folder, and the
// fetch of every listed file that the site's local folder does not hold yet.
// Plain QtCore and libssh: the window and glacelog-cli both drive it.
#include "Errors.h"
#include "SiteList.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace gl::remote {

class PartFile;

// The connection itself failed: refused, unreachable, host key refused or
// changed, login refused. The window shows only the host; `reason` says why
// (the command line prints it).
class ConnectError : public UserError {
public:
    ConnectError(const QString &host, const QString &reason)
        : UserError(QStringLiteral("Errore nel collegamento al sito Ftp: ") + host), host_(host), reason_(reason)
    {}
    const QString &host() const { return host_; }
    const QString &reason() const { return reason_; }

private:
    QString host_, reason_;
};

// The site was not visited at all (its Nome cannot name a folder beside the
// executable). The text says why.
class SiteRefused : public UserError {
public:
    using UserError::UserError;
};

// Another visit of the same site (another window, glacelog-cli) is under way:
// this one is skipped.
class SiteBusy : public SiteRefused {
public:
    using SiteRefused::SiteRefused;
};

struct Timeouts {
    int connectSeconds = 20; // TCP connect, handshake and login, each wait
    int idleSeconds = 30;    // no byte from the server during any SFTP call or transfer
    // A file whose transfer moved fewer than slowMinBytes over the last
    // slowWindowSeconds is ended as too slow; the visit goes on.
    int slowWindowSeconds = 300;
    qint64 slowMinBytes = 64 * 1024;
};

// What a fetched file may take on the local disk. Not a setting: fixed
// limits, changed by the tests only.
struct Limits {
    qint64 maxFileBytes = 4LL << 30; // a file larger than 4 GiB is cut off and removed
    // And so is one that would leave less free than the smaller of
    // minFreeBytes and minFreePercent of the file system: a small disk still
    // takes small files.
    qint64 minFreeBytes = 500LL * 1000 * 1000;
    int minFreePercent = 5;
};

// The free space a fetch must leave on a file system of `totalBytes`.
qint64 freeSpaceFloor(const Limits &l, qint64 totalBytes);

struct FetchedFile {
    QString name; // remote name (also the local one)
    QString path; // local path
    qint64 bytes = 0;
};

// A listed entry that was not fetched, and why; the visit went on.
struct SkippedFile {
    QString name; // escaped (RemoteName.h)
    QString reason;
    // The file should have arrived and did not (no room, changed during the
    // transfer, too slow, over the size limit): the next run tries again, and
    // the run counts as not done. Otherwise it is a name that is never fetched.
    bool missed = false;
};

struct Progress {
    QString site;            // Nome
    QString file;            // file being fetched
    int filesFetched = 0;    // files completed in this visit
    qint64 bytesFetched = 0; // bytes received in this visit, the current file included
    qint64 fileBytes = 0;    // bytes of the current file so far
    qint64 fileSize = -1;    // its size as the server reports it, -1 when unknown
};

struct SiteResult {
    QStringList listing; // what the remote folder held ("." and ".." left out), names escaped
    std::vector<FetchedFile> fetched;
    std::vector<SkippedFile> skipped;
    qint64 bytes = 0;
    bool siteFolderCreated = false;
};

// Where the program keeps the host keys it trusts: its own known_hosts file
// (OpenSSH format) in the user's configuration folder, Glacelog/known_hosts.
QString defaultKnownHostsFile();

class SftpFetcher {
public:
    SftpFetcher();
    ~SftpFetcher();
    SftpFetcher(const SftpFetcher &) = delete;
    SftpFetcher &operator=(const SftpFetcher &) = delete;

    // The folder that holds the site folders: the executable's folder unless set.
    void setSitesRoot(const QString &dir) { sitesRoot_ = dir; }
    QString sitesRoot() const;
    void setKnownHostsFile(const QString &path) { knownHosts_ = path; }
    QString knownHostsFile() const;
    void setTimeouts(const Timeouts &t) { timeouts_ = t; }
    const Timeouts &timeouts() const { return timeouts_; }
    void setLimits(const Limits &l) { limits_ = l; }

    // A server with no key recorded for it: true records the key and goes on.
    // `fingerprint` is "SHA256:..." of the key the server presented.
    std::function<bool(const QString &host, int port, const QString &keyType, const QString &fingerprint)>
        onUnknownHostKey;
    // The listing is cleared, then each entry arrives (escaped) as the directory is read.
    std::function<void()> onListingCleared;
    std::function<void(const QString &name)> onListEntry;
    // An entry passed over for good reason (a name that cannot be a local file,
    // a broken link, a file over the limits); the visit goes on.
    std::function<void(const SkippedFile &)> onSkipped;
    // Called as data arrives (often: throttle any painting on the receiving side).
    std::function<void(const Progress &)> onProgress;
    // A file has its final name: called at that moment, from the thread that
    // gave it the name (not the caller's), one call at a time.
    std::function<void(const FetchedFile &)> onFetched;

    bool connected() const;
    void disconnect();

    // Visits one site. Throws ConnectError when the connection cannot be made,
    // SiteRefused when the site is not visited, UserError for anything else
    // (then the connection stays open until the next visit closes it).
    SiteResult visit(const Site &site);

private:
    struct Session;
    struct Entry {
        QByteArray raw;    // as the server sent it
        QString name;      // escaped
        int type = 0;      // SSH_FILEXFER_TYPE_*
        qint64 size = -1;  // as listed, for a regular file; -1 when not known
        qint64 mtime = -1; // as listed; -1 when not known
    };
    struct Download {
        std::unique_ptr<PartFile> part; // the whole file, still under its temporary name; null for a folder
        qint64 size = 0, mtime = -1;    // what the server said at the end
    };
    void openSession(const Site &site);
    void connectTo(const Site &site);
    void checkHostKey(const Site &site);
    void login(const Site &site);
    std::vector<Entry> readListing(const Site &site);
    int resolvedType(const QByteArray &remote, const Entry &e);
    Download download(const QByteArray &remote, const QString &local, const Entry &listed, Progress &progress);
    [[noreturn]] void failSftp(const QString &what);

    QString sitesRoot_, knownHosts_;
    Timeouts timeouts_;
    Limits limits_;
    std::unique_ptr<Session> s_;
};

} // namespace gl::remote
