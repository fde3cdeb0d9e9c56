#pragma once
// What each fetched file was on the server when it was fetched: its size and
// modification time, per site folder, in a small file beside the files
// (kManifestFileName). A log still being written is fetched as the part
// that existed then; when a later listing shows it larger or newer, it is
// fetched again, while a file that did not change is never fetched twice.
// A local file without an entry (fetched before the manifest existed, or
// put there by hand) is left alone.
//
// The file is a journal: one line "<size> <mtime> <name>" appended per
// fetched file, the last line of a name counting. Names reach here only
// when they can be local file names, so they hold no newline. A line cut
// short by a crash is ignored; the journal is rewritten whole when stale
// lines pile up.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <mutex>

namespace gl::remote {

struct RemoteStamp {
    qint64 size = -1;  // -1: not known
    qint64 mtime = -1; // seconds since the epoch; -1: not known
};

class FetchManifest {
public:
    // Reads the manifest of `siteDir` (none yet is an empty one).
    explicit FetchManifest(const QString &siteDir);
    ~FetchManifest();
    FetchManifest(const FetchManifest &) = delete;
    FetchManifest &operator=(const FetchManifest &) = delete;

    // The stamp recorded for `raw`, or none (size and mtime -1).
    // Safe to call from the flush thread while the visit looks names up.
    RemoteStamp find(const QByteArray &raw) const;
    bool contains(const QByteArray &raw) const;
    // Records `raw` as fetched with `stamp`; throws UserError when the line
    // cannot be written.
    void record(const QByteArray &raw, const RemoteStamp &stamp);
    // Flushes the journal to disk (once, at the end of a visit).
    void sync();

    // Whether a listed file with `listed` differs from what was fetched as
    // `fetched` in the way a growing log does: larger, or modified later.
    static bool changedSince(const RemoteStamp &fetched, const RemoteStamp &listed);

private:
    [[noreturn]] void fail(int err) const;
    void rewrite();

    QString path_;
    mutable std::mutex m_;
    QHash<QByteArray, RemoteStamp> stamps_;
    int lines_ = 0;
    bool cutShort_ = false; // the file ends inside a line: the next one starts on a line of its own
    int fd_ = -1;
};

} // namespace gl::remote
