#pragma once
// Writing a file so that it replaces its target only once it is complete:
// the content goes to a temporary file in a private folder beside the target
// (same folder, so the final rename stays on one file system and is atomic),
// and the rename over the target happens on commit(). Until then the old file
// is untouched; a ReplacingFile destroyed without commit() removes its
// temporary file and folder.
//
// Exports land in shared folders too (the system's temporary folder, a team
// folder), so nothing another user planted there is followed: a link owned by
// someone else, or any link in a world-writable sticky folder, is refused, and
// the temporary file sits in a folder only we can enter, so nobody can swap it
// for a link while a library writes it by name.
#include <QFile>
#include <QString>

namespace gl::views {

class ReplacingFile {
public:
    // Creates an empty temporary file beside `target`; throws UserError when
    // the folder does not let us create it, when `target` has no file name,
    // or is anything but a regular file or a new name (a folder, a FIFO, a
    // device). A symbolic link of our own outside a shared sticky folder is
    // followed, so the file it points to is the one replaced; a link to
    // nothing or to a non-regular file is refused. Temporary files that an
    // earlier, killed export left in the folder are removed first.
    explicit ReplacingFile(const QString &target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    const QString &target() const { return target_; }
    // The temporary file's name, for writers that open their output by name
    // (the folder holding it is ours alone).
    const QString &tempPath() const { return temp_; }
    // The temporary file, open for writing, for writers that take a device.
    QFile &file() { return file_; }

    // Flushes the temporary file to the disk, renames it over the target and
    // flushes the folder; throws UserError on failure (the temporary file is
    // then removed and the target left as it was).
    void commit();

private:
    void open(const QString &target);
    void removeTemporary();

    QString target_;
    QString privateDir_;
    QString temp_;
    QFile file_;
    int dirFd_ = -1;     // the target's folder
    int privateFd_ = -1; // the private folder, locked while it is in use
    int tempFd_ = -1;
    bool committed_ = false;
};

// "Impossibile scrivere il file <path>: <reason>", the text of every failed write.
QString cannotWriteText(const QString &path, const QString &reason);

} // namespace gl::views
