#include "LogImport.h"

#include "Errors.h"
#include "NativeName.h"

#include <QDir>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace gl::devicelog {

namespace {

constexpr int kBlockRows = 4096;    // rows handed over at a time
constexpr size_t kQueuedBlocks = 4; // per stretch: bounds the memory of reading ahead
// Readings of a stretch of a file: a stretch fits its queue whole, so its
// reader goes on to the next one instead of waiting for the posting thread.
// One block a stretch: the rows read and not yet posted are what the import
// holds beside the table, and stretches of two blocks held twice as many
// for no measurable gain in speed.
constexpr int64_t kStretchRows = kBlockRows;

// Blocks the posting thread is done with, for the readers to fill again.
// A block freed on the posting thread goes back to the malloc arena of the
// reader that made it, for that reader alone to take up again, so each
// reader's arena kept the most blocks it ever had on their way at once.
// Handed round instead, the import holds no more blocks than were ever on
// their way at once (a year's import: 8 MB less at its peak), and frees
// none before it ends.
class BlockPool {
public:
    // An empty block with room for kBlockRows rows.
    DecodedBlock get()
    {
        {
            std::lock_guard lock(m_);
            if (!spare_.empty()) {
                DecodedBlock b = std::move(spare_.back());
                spare_.pop_back();
                return b;
            }
        }
        DecodedBlock b;
        b.reserve(kBlockRows);
        return b;
    }
    // Takes `b`'s storage (leaving it empty) once its rows were posted.
    void put(DecodedBlock &b)
    {
        DecodedBlock spare = std::move(b);
        b = DecodedBlock();
        if (spare.capacity() != kBlockRows) return;
        // Each row is written whole by the decode that counts it, so the
        // rows of before are no part of the next use.
        spare.rows = 0;
        spare.newStrings.clear();
        std::lock_guard lock(m_);
        spare_.push_back(std::move(spare));
    }

private:
    std::mutex m_;
    std::vector<DecodedBlock> spare_;
};

// One stretch of a file on its way from a worker to the posting thread.
struct QueuedRange {
    ReadingRange range;
    std::deque<DecodedBlock> blocks;
    bool finished = false;         // no block will follow
    QString error;                 // why reading stopped early (with finished)
    QString lastProdCode;          // of the stretch's last row (with finished, no error)
    QList<ImportWarning> warnings; // the file's (the last stretch only; with finished, no error)
};

// One file on its way from the workers to the posting thread.
struct QueuedFile {
    LogFile file;
    std::mutex m;
    std::condition_variable cv;
    bool planned = false;           // `ranges` are known
    std::deque<QueuedRange> ranges; // in `id` order
    bool checked = false;           // the structure check is done
    QString damage;                 // what it found (with checked); empty when sound
};

// Workers that read the files ahead, stretch by stretch, claimed in listing
// order and `id` order within a file, so the stretch the posting thread waits
// for is always being read or done, and no further ahead of the posting
// thread than two stretches more than there are workers (which bounds the
// memory of what is read and not yet posted). Beside them, checkers look at each
// file's whole structure (LogSource::check) on a connection of their own
// while it is read: the check costs about a quarter of the reading, and done
// first it would hold up each file's rows by that much. No row of a file is
// posted before its check.
class ReadAhead {
public:
    ReadAhead(const LogSource &source, std::vector<std::unique_ptr<QueuedFile>> &files) : source_(source), files_(files)
    {
        const unsigned hw = std::max(2u, std::thread::hardware_concurrency());
        readers_ = int(std::min(6u, hw - 1));
        window_ = size_t(readers_ + 2);
        const size_t checkers = std::min<size_t>(files_.size(), 2);
        for (int i = 0; i < readers_; ++i) threads_.emplace_back([this] { readWork(); });
        for (size_t i = 0; i < checkers; ++i) threads_.emplace_back([this] { checkWork(); });
    }
    ~ReadAhead()
    {
        {
            std::lock_guard lock(claimM_);
            stop_ = true;
            claimCv_.notify_all();
        }
        for (auto &f : files_) {
            std::lock_guard lock(f->m);
            f->cv.notify_all();
        }
        for (auto &t : threads_) t.join();
    }

    // The stretches of `f`, once a worker has planned them.
    std::deque<QueuedRange> &ranges(QueuedFile &f)
    {
        std::unique_lock lock(f.m);
        f.cv.wait(lock, [&] { return f.planned; });
        return f.ranges;
    }

    // The posting thread starts on the `n`th stretch of the import (from 0).
    void posting(size_t n)
    {
        std::lock_guard lock(claimM_);
        posting_ = n;
        claimCv_.notify_all();
    }

    // The next block of stretch `r` of `f`; false when the stretch has no more.
    bool take(QueuedFile &f, QueuedRange &r, DecodedBlock &out)
    {
        blocks_.put(out); // its rows were posted
        std::unique_lock lock(f.m);
        f.cv.wait(lock, [&] { return !r.blocks.empty() || r.finished; });
        if (r.blocks.empty()) return false;
        out = std::move(r.blocks.front());
        r.blocks.pop_front();
        f.cv.notify_all();
        return true;
    }

    // True, with what it found, when the structure check of `f` found the
    // file damaged; false when it is sound or could not be opened (its reader
    // then says why), or, unless `wait`, when the check is not done yet.
    bool damage(QueuedFile &f, bool wait, QString &found)
    {
        std::unique_lock lock(f.m);
        if (wait) f.cv.wait(lock, [&] { return f.checked; });
        if (!f.checked || f.damage.isEmpty()) return false;
        found = f.damage;
        return true;
    }

private:
    void checkWork()
    {
        for (;;) {
            const size_t i = nextCheck_++;
            if (i >= files_.size() || stop_) return;
            QueuedFile &f = *files_[i];
            QString damage;
            try {
                source_.check(f.file);
            } catch (const std::exception &e) {
                damage = QStringLiteral("%1: %2").arg(f.file.shown, errorText(e));
            }
            std::lock_guard lock(f.m);
            f.checked = true;
            f.damage = damage;
            f.cv.notify_all();
        }
    }

    // The next stretch to read, planning its file's stretches first when
    // they are not known yet; false when there is none (or the import stopped).
    bool claim(QueuedFile *&file, QueuedRange *&range, bool &last)
    {
        std::unique_lock claimLock(claimM_);
        claimCv_.wait(claimLock, [&] { return stop_ || claimed_ < posting_ + window_; });
        if (stop_ || nextFile_ >= files_.size()) return false;
        QueuedFile &f = *files_[nextFile_];
        if (nextRange_ == 0) {
            std::vector<ReadingRange> planned;
            try {
                planned = source_.split(f.file, kStretchRows);
            } catch (const std::exception &) {
                // Read whole, the file says what is wrong with it.
            }
            if (planned.empty()) planned.push_back(ReadingRange{});
            std::lock_guard lock(f.m);
            for (const ReadingRange &r : planned) f.ranges.push_back(QueuedRange{r});
            f.planned = true;
            f.cv.notify_all();
        }
        file = &f;
        range = &f.ranges[nextRange_];
        ++claimed_;
        last = ++nextRange_ == f.ranges.size();
        if (last) {
            ++nextFile_;
            nextRange_ = 0;
        }
        return true;
    }

    void readWork()
    {
        QueuedFile *f = nullptr;
        QueuedRange *r = nullptr;
        bool last = false;
        while (claim(f, r, last))
            if (!read(*f, *r, last)) return;
    }

    // False when the import was stopped meanwhile.
    bool hand(QueuedFile &f, QueuedRange &r, DecodedBlock &b)
    {
        std::unique_lock lock(f.m);
        f.cv.wait(lock, [&] { return r.blocks.size() < kQueuedBlocks || stop_; });
        if (stop_) return false;
        r.blocks.push_back(std::move(b));
        f.cv.notify_all();
        return true;
    }

    bool read(QueuedFile &f, QueuedRange &r, bool last)
    {
        DecodedBlock b = blocks_.get();
        QString error, prodCode;
        QList<ImportWarning> warnings;
        bool stopped = false;
        try {
            prodCode = source_.read(f.file, r.range, b, [&] {
                if (!hand(f, r, b)) return !(stopped = true);
                b = blocks_.get();
                return true;
            });
            if (stopped) return false;
            if (last) warnings = source_.warnings(f.file);
        } catch (const std::exception &e) {
            error = errorText(e);
            if (error.isEmpty()) error = QStringLiteral("unknown error");
            // A page found damaged half-way through comes with SQLite's text alone.
            if (!error.startsWith(f.file.shown + QLatin1Char(':')))
                error = QStringLiteral("%1: %2").arg(f.file.shown, error);
        }
        // The rows read before an error are posted before the error is.
        if (b.rows > 0 && !hand(f, r, b)) return false;
        blocks_.put(b); // none when handed over
        std::lock_guard lock(f.m);
        r.finished = true;
        r.error = error;
        r.lastProdCode = prodCode;
        r.warnings = warnings;
        f.cv.notify_all();
        return true;
    }

    const LogSource &source_;
    std::vector<std::unique_ptr<QueuedFile>> &files_;
    BlockPool blocks_; // outlives the workers, which the destructor joins
    int readers_ = 1;
    size_t window_ = 2;
    std::vector<std::thread> threads_;
    std::mutex claimM_;
    std::condition_variable claimCv_;
    // With claimM_: the next stretch to claim, how many were claimed, and the one being posted.
    size_t nextFile_ = 0, nextRange_ = 0, claimed_ = 0, posting_ = 0;
    std::atomic<size_t> nextCheck_{0};
    std::atomic<bool> stop_{false};
};

} // namespace

ImportResult importFolder(const QString &folder, MemTable &log, MemTable &minMax, const ImportProgress &progress)
{
    return importFolder(sqliteLogSource(), folder, log, minMax, progress);
}

ImportResult importFolder(const LogSource &source, const QString &folder, MemTable &log, MemTable &minMax,
                          const ImportProgress &progress)
{
    ViewsSuspended suspended{&log, &minMax};
    ImportResult r;
    r.counters.reset();
    log.empty();
    minMax.empty();
    r.folder = QDir::cleanPath(folder);
    r.started.start();
    r.progressMaximum = source.progressMaximum(r.folder);
    if (progress.begin) progress.begin(r.progressMaximum);

    std::vector<std::unique_ptr<QueuedFile>> files;
    QStringList names;
    try {
        names = source.files(r.folder);
    } catch (const std::exception &e) {
        r.error = errorText(e);
        return r;
    }
    for (const QString &name : names) {
        auto f = std::make_unique<QueuedFile>();
        f->file.path = r.folder + QLatin1Char('/') + name;
        f->file.name = shownName(name);
        f->file.shown = QDir::toNativeSeparators(shownName(f->file.path));
        files.push_back(std::move(f));
    }
    DailyExtremes days;
    {
        ReadAhead workers(source, files);
        DecodedBlock b;
        std::vector<QString> strings;
        size_t i = 0, stretch = 0;
        try {
            for (; i < files.size(); ++i) {
                if (progress.advance) progress.advance(int(i) + 1);
                QueuedFile &f = *files[i];
                // A damaged file gives no row, however many it would read as:
                // its rows are posted while its check runs, and taken back
                // with all they counted when the check finds damage.
                const int rowsBefore = log.recordCount();
                const DailyExtremes daysBefore = days;
                const EpisodeCounters countersBefore = r.counters;
                const bool bBefore = r.compartmentBSeen;
                const auto damaged = [&](bool wait) {
                    QString damage;
                    if (!workers.damage(f, wait, damage)) return false;
                    if (log.state() != MemTable::State::Browse) log.cancel();
                    log.removeRowsFrom(rowsBefore);
                    days = daysBefore;
                    r.counters = countersBefore;
                    r.compartmentBSeen = bBefore;
                    r.records = rowsBefore;
                    r.error = damage;
                    return true;
                };
                QString prodCode;
                QList<ImportWarning> warnings;
                for (QueuedRange &range : workers.ranges(f)) {
                    workers.posting(stretch++);
                    // Each stretch is decoded on its own, with strings of its own.
                    strings.clear();
                    int rows = 0;
                    while (workers.take(f, range, b)) {
                        if (progress.stopRequested && progress.stopRequested()) {
                            r.stopped = true;
                            r.error = QStringLiteral("import stopped");
                            break;
                        }
                        // A damaged tree may read as rows without end: no more once the check has spoken.
                        if (damaged(false)) break;
                        appendBlock(b, strings, log);
                        for (int row = 0; row < b.rows; ++row) {
                            days.add(b.values[size_t(row)]);
                            r.counters.step(b.values[size_t(row)]);
                            if (b.hasB[size_t(row)]) r.compartmentBSeen = true;
                        }
                        r.records += b.rows;
                        rows += b.rows;
                    }
                    if (!r.error.isEmpty()) break;
                    if (!range.error.isEmpty()) {
                        if (!damaged(true)) r.error = range.error;
                        break;
                    }
                    if (rows > 0) prodCode = range.lastProdCode;
                    warnings = range.warnings;
                }
                if (r.error.isEmpty()) damaged(true);
                if (!r.error.isEmpty()) break;
                r.files << f.file.name;
                r.warnings.append(warnings);
                r.productCode = prodCode;
                if (progress.fileRead) progress.fileRead(prodCode);
            }
        } catch (const std::exception &e) {
            r.error = errorText(e);
            if (i < files.size()) r.error = QStringLiteral("%1: %2").arg(files[i]->file.shown, r.error);
            if (log.state() != MemTable::State::Browse) log.cancel();
        }
    } // stops and joins the workers
    days.appendTo(minMax);
    return r;
}

DateRange tailDateRange(MemTable &log)
{
    const int f = log.fieldByName(u"Data");
    DateRange d;
    // The latest reading, not the last one appended: a rotating log's first
    // file may hold the later day, and the range must take every reading.
    log.last();
    d.to = log.asFloat(f);
    log.first();
    d.from = log.asFloat(f);
    return d;
}

} // namespace gl::devicelog
