#pragma once
// One visit of a site at a time: an exclusive flock on a lock file in the
// site folder, held for the whole visit. Two fetches of one site (two
// windows, a window and glacelog-cli, two cron runs) would otherwise both
// download every file. The lock goes with the descriptor, so a killed
// program never leaves the site locked; the file itself stays.
#include <QString>

namespace gl::remote {

// The names the program keeps beside the fetched files, and qt.conf (Qt's
// own settings file when the site folder is the program's); a remote file of
// one of these names is not fetched.
inline constexpr char kLockFileName[] = ".glacelog-lock";
inline constexpr char kManifestFileName[] = ".glacelog-fetched";
bool isReservedLocalName(const QByteArray &raw);

class SiteLock {
public:
    // Takes the lock on `siteDir` unless another visit holds it (busy());
    // throws UserError when the lock file cannot be made.
    explicit SiteLock(const QString &siteDir);
    ~SiteLock();
    SiteLock(const SiteLock &) = delete;
    SiteLock &operator=(const SiteLock &) = delete;

    // True when another visit holds the lock (the constructor did not throw then).
    bool busy() const { return fd_ < 0; }

private:
    int fd_ = -1;
};

} // namespace gl::remote
