#pragma once
// The log import as a function: a folder and the two tables in, the readings
// of every logdb*.db file of the folder copied into cdsLog and summed up into
// cdsMinMax and the six counters, and a result that says what was read. The
// window's "Carica Letture" and glacelog-cli both run it; neither needs the
// other's widgets.
#include "DailyExtremes.h"
#include "EpisodeCounters.h"
#include "LogSource.h"
#include "MemTable.h"
#include "ViewsSuspended.h"

#include <QElapsedTimer>
#include <QStringList>
#include <functional>
#include <optional>

namespace gl::devicelog {

struct ImportProgress {
    std::function<void(int maximum)> begin;                // the bar shows 0 of `maximum` (every *.db of the folder)
    std::function<void(int position)> advance;             // once per log file, before it is opened
    std::function<void(const QString &prodCode)> fileRead; // after each file: `prod_code` of its last row
    // Asked between blocks of readings, on the posting thread: true ends the
    // import there (the result then says `stopped`), for a caller that lets
    // the user cancel. None: the import runs to its end.
    std::function<bool()> stopRequested;
};

struct ImportResult {
    QString folder; // without a trailing separator
    int progressMaximum = 0;
    QStringList files; // names of the files read to their end, in reading order (bytes that are not UTF-8 as \xHH)
    int records = 0;   // readings posted
    EpisodeCounters counters;
    bool compartmentBSeen = false;
    std::optional<QString> productCode; // last file read's last `prod_code`; none when no file was read
    QString error;                      // why the import stopped early; empty when it ran to its end
    bool stopped = false;               // ended by ImportProgress::stopRequested (with an error text)
    QList<ImportWarning> warnings;      // in file order
    QElapsedTimer started;              // taken once the tables were emptied
    bool ok() const { return error.isEmpty(); }
};

// Empties `log` and `minMax`, then reads the folder's log files in natural
// name order and fills both tables. Each file is opened read-only on its own
// connection ("DriverID=SQLite", "Database=<path>") only while it is read;
// files are read ahead on worker threads (a long one by several at once, in
// stretches of its ids, each on a connection of its own), but rows are
// posted, and the statistics see them, strictly in file order and `id` order
// within a file, on the calling thread, which is also the one that runs the
// callbacks. An
// error in a file stops the import there: the readings before it stay, the
// row in error is not appended, no file stays open, and the result carries
// the error's text, which names the file (or the folder, when it cannot be
// listed). View updates of both tables are suspended while it runs.
ImportResult importFolder(const QString &folder, MemTable &log, MemTable &minMax, const ImportProgress &progress = {});
// The same for the files of another log source.
ImportResult importFolder(const LogSource &source, const QString &folder, MemTable &log, MemTable &minMax,
                          const ImportProgress &progress = {});

// The dates the two date editors receive after an import, so that the range
// takes every reading loaded: `from` is the `Data` of the first row in index
// order, to which `log` moves, `to` that of the last (the latest reading,
// which in a rotating log need not be the last one appended). The zero
// date-time for an empty table.
struct DateRange {
    double from = 0, to = 0;
};
DateRange tailDateRange(MemTable &log);

} // namespace gl::devicelog
