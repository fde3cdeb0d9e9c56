#pragma once
// Writing a file so that it replaces its target only once it is complete:
// the content goes to a temporary file beside the target (same folder, so
// the final rename stays on one file system and is atomic), and the rename
// over the target happens on commit(). Until then the old file is untouched;
// a ReplacingFile destroyed without commit() removes its temporary file.
#include <QString>

namespace gl::views {

class ReplacingFile {
public:
    // Creates an empty temporary file beside `target`; throws UserError when
    // the folder does not let us create it, when `target` has no file name,
    // or is anything but a regular file or a new name (a folder, a FIFO, a
    // device). A symbolic link as target is followed, so the file it points
    // to is the one replaced; a link to nothing or to a non-regular file is refused.
    explicit ReplacingFile(const QString &target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    const QString &target() const { return target_; }
    const QString &tempPath() const { return temp_; }

    // Renames the temporary file over the target; throws UserError on failure
    // (the temporary file is then removed and the target left as it was).
    void commit();

private:
    QString target_;
    QString temp_;
    bool committed_ = false;
};

// "Impossibile scrivere il file <path>: <reason>", the text of every failed write.
QString cannotWriteText(const QString &path, const QString &reason);

} // namespace gl::views
