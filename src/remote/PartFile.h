#pragma once
// A fetched file while it arrives: a file without a name in the target's
// folder (or, where the file system has no such files, ".glacelog-XXXXXX.part"
// beside its final place), written at the offsets the replies carry (they
// need not come in order), flushed to disk and given its name only once
// whole. Until then nothing carries the final name, and a PartFile dropped
// without commit() leaves nothing behind: an interrupted transfer leaves no
// file that the next run would take for fetched.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gl::remote {

class PartFile {
public:
    // Creates the temporary file beside `target` with the mode the umask
    // gives (0666 & ~umask), as any new file of the user's; throws UserError.
    explicit PartFile(const QString &target);
    ~PartFile();
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    void writeAt(uint64_t offset, const char *data, size_t n);
    // Free bytes for an unprivileged user on the target's file system, -1 when unknown.
    int64_t freeBytes() const;
    // Size of the target's file system, -1 when unknown.
    int64_t fileSystemBytes() const;
    // fsync of the file, then its name (replacing a file of that name): after a power loss
    // the final name holds the whole file or does not exist. The folder is
    // flushed apart (syncFolder), once for many renames: a rename lost to a
    // power cut only means the file is fetched again.
    void commit();
    // Flushes many files in one go: one flush of the file system they are on
    // (syncfs) takes the place of one per file, which for small files is
    // most of their cost. commit() then only names them. Files on another
    // file system than the first, or all when the flush fails, are left to
    // commit()'s own flush.
    static void syncTogether(const std::vector<PartFile *> &parts);
    static void syncFolder(const QString &dir); // throws UserError

    const QString &target() const { return target_; }

private:
    [[noreturn]] void fail(const QString &reason) const;
    void discard();

    QString target_, temp_;
    int fd_ = -1;
    bool committed_ = false;
    bool synced_ = false;  // flushed already, with its whole file system
    size_t unflushed_ = 0; // bytes written since the disk was last asked to take them
};

} // namespace gl::remote
