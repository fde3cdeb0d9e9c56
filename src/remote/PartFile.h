#pragma once
// A fetched file while it arrives: ".glacelog-XXXXXX.part" beside its final
// place, written at the offsets the replies carry (they need not come in
// order), flushed to disk and renamed to its name only once whole. Until then
// nothing carries the final name, and a PartFile dropped without commit()
// removes its file: an interrupted transfer leaves nothing that the next run
// would take for fetched.
#include <QString>

#include <cstddef>
#include <cstdint>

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
    // fsync of the file, rename over the target, fsync of the folder: after a
    // power loss the final name holds the whole file or does not exist.
    void commit();

    const QString &path() const { return temp_; }

private:
    [[noreturn]] void fail(const QString &reason) const;
    void discard();

    QString target_, temp_;
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace gl::remote
