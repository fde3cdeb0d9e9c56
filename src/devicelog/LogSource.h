#pragma once
// Where an import's readings come from. A source says which files of a folder
// it reads, reads each into the decoded blocks the import appends (through a
// ReadingCopy, which holds the device's value rules, so that every source
// reads a value the same way), and says what it read but not whole. The
// import (LogImport.h) runs the reading ahead on worker threads and posts the
// rows in order; a source knows nothing of the tables.
//
// Device files (logdb*.db) are the one source the program has (sqliteLogSource()).
#include "ReadingCopy.h"
#include "Sqlite.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace gl::devicelog {

// Something an import read, but not whole (a damaged -wal): no error.
struct ImportWarning {
    enum class Kind {
        LogTailLost, // a write-ahead log holds readings its database will not give
    };
    QString file; // the file concerned, without its folder ("logdb1.db-wal")
    QString text; // the whole warning, naming the file with its folder
    Kind kind = Kind::LogTailLost;
};

// One file of a source's folder.
struct LogFile {
    QString path;  // folder and name
    QString name;  // as listed, without the folder
    QString shown; // as messages name it (the folder with it, control characters escaped)
};

// A stretch of a file's readings by their key (both ends included): a source
// that can read one file on several threads at once splits it into such
// stretches, which together hold every reading of the file once, in order.
struct ReadingRange {
    int64_t first = std::numeric_limits<int64_t>::min();
    int64_t last = std::numeric_limits<int64_t>::max();
    bool whole() const
    {
        return first == std::numeric_limits<int64_t>::min() && last == std::numeric_limits<int64_t>::max();
    }
};

class LogSource {
public:
    virtual ~LogSource() = default;

    // Names of the files of `folder` the source reads, in reading order;
    // throws UserError naming the folder when it cannot be listed.
    virtual QStringList files(const QString &folder) const = 0;
    // Where the import's progress bar ends for `folder`.
    virtual int progressMaximum(const QString &folder) const { return int(files(folder).size()); }

    // Throws when `file` is damaged so that none of its readings may be
    // posted (the text without the file's name); run on a thread of its own
    // while the file is read. A file that cannot be opened passes: its read says why.
    virtual void check(const LogFile &file) const { (void)file; }

    // Stretches of `file` of at most about `readings` readings each (the
    // import hands a stretch on in blocks of that many), which can be
    // read at once on different threads; one whole stretch when the file
    // cannot be split (or looks odd in any way: its read then says how).
    virtual std::vector<ReadingRange> split(const LogFile &file, int64_t readings) const
    {
        (void)file;
        (void)readings;
        return {ReadingRange{}};
    }

    // Reads the readings of `range` of `file` in order, each decoded into
    // `block` (which has room for one more row on every call of the loop);
    // calls `full` whenever the block has no more room, which hands it on and
    // leaves it empty, and returns as soon as `full` says false (the import
    // was stopped). Throws at the first error; the rows decoded before it are
    // in `block` or handed on. Returns the `prod_code` of the stretch's last
    // reading as the device holds it, empty when the stretch has none.
    virtual QString read(const LogFile &file, const ReadingRange &range, DecodedBlock &block,
                         const std::function<bool()> &full) const = 0;

    // What the source read of `file` but not whole, once every reading of it was read.
    virtual QList<ImportWarning> warnings(const LogFile &file) const
    {
        (void)file;
        return {};
    }
};

// The controller's own files: logdb*.db in natural name order, table `log`
// in `id` order, each opened read-only without anything beside it.
const LogSource &sqliteLogSource();

// Opens `path` as the device-file source opens every device file: read-only,
// nothing created beside it.
void openDeviceFile(sql::Connection &conn, const QString &path);

} // namespace gl::devicelog
