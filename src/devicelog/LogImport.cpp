#include "LogImport.h"

#include "Errors.h"
#include "FileListing.h"
#include "NativeName.h"
#include "ReadingCopy.h"
#include "Sqlite.h"
#include "StructureCheck.h"
#include "WalCheck.h"

#include <QDir>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace gl::devicelog {

namespace {

constexpr int kBlockRows = 4096;    // rows handed over at a time
constexpr size_t kQueuedBlocks = 4; // per file: bounds the memory of reading ahead

// One file on its way from a worker to the posting thread.
struct QueuedFile {
    QString path, shown;
    std::mutex m;
    std::condition_variable cv;
    std::deque<DecodedBlock> blocks;
    bool finished = false;          // no block will follow
    QString error;                  // why reading stopped early (with finished)
    QString lastProdCode;           // of the file's last row (with finished, no error)
    std::optional<QString> warning; // read, but not all of it (with finished, no error)
    bool checked = false;           // the structure check is done
    QString damage;                 // what it found (with checked); empty when sound
};

// Opens `path` as every device file is opened: read-only, nothing created beside it.
void openDeviceFile(sql::Connection &conn, const QString &path)
{
    conn.setNoSideFiles(true);
    conn.params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + path;
    conn.open();
}

// Workers that read the files ahead, each file by one worker, files claimed
// in listing order, so the file the posting thread waits for is always being
// read or done. Beside them, checkers look at each file's whole structure
// (StructureCheck.h) on a connection of their own while it is read: the check
// costs about a quarter of the reading, and done first it would hold up each
// file's rows by that much. No row of a file is posted before its check.
class ReadAhead {
public:
    explicit ReadAhead(std::vector<std::unique_ptr<QueuedFile>> &files) : files_(files)
    {
        const unsigned hw = std::max(2u, std::thread::hardware_concurrency());
        const size_t readers = std::min<size_t>(files_.size(), std::min(4u, hw - 1));
        const size_t checkers = std::min<size_t>(files_.size(), 2);
        for (size_t i = 0; i < readers; ++i) threads_.emplace_back([this] { work(nextRead_, &ReadAhead::read); });
        for (size_t i = 0; i < checkers; ++i) threads_.emplace_back([this] { work(nextCheck_, &ReadAhead::check); });
    }
    ~ReadAhead()
    {
        stop_ = true;
        for (auto &f : files_) {
            std::lock_guard lock(f->m);
            f->cv.notify_all();
        }
        for (auto &t : threads_) t.join();
    }

    // The next block of `f`; false when the file has no more.
    bool take(QueuedFile &f, DecodedBlock &out)
    {
        std::unique_lock lock(f.m);
        f.cv.wait(lock, [&] { return !f.blocks.empty() || f.finished; });
        if (f.blocks.empty()) return false;
        out = std::move(f.blocks.front());
        f.blocks.pop_front();
        f.cv.notify_all();
        return true;
    }

    // What the structure check of `f` found, once it is done; empty when the
    // file is sound or could not be opened (its reader then says why).
    QString damage(QueuedFile &f)
    {
        std::unique_lock lock(f.m);
        f.cv.wait(lock, [&] { return f.checked; });
        return f.damage;
    }

private:
    void work(std::atomic<size_t> &next, void (ReadAhead::*job)(QueuedFile &))
    {
        for (;;) {
            const size_t i = next++;
            if (i >= files_.size() || stop_) return;
            (this->*job)(*files_[i]);
        }
    }

    void check(QueuedFile &f)
    {
        QString damage;
        try {
            sql::Connection conn(QStringLiteral("SQLConnectionCheck"), sql::Connection::Mode::ReadOnly);
            bool opened = false;
            try {
                struct stat st {};
                if (::stat(bytesFromName(f.path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
                    openDeviceFile(conn, f.path);
                    opened = true;
                }
            } catch (const std::exception &) {
                // The reader meets the same and says it.
            }
            if (opened && !stop_) requireSoundStructure(conn);
        } catch (const std::exception &e) {
            damage = QStringLiteral("%1: %2").arg(f.shown, errorText(e));
        }
        std::lock_guard lock(f.m);
        f.checked = true;
        f.damage = damage;
        f.cv.notify_all();
    }

    // False when the import was stopped meanwhile.
    bool hand(QueuedFile &f, DecodedBlock &b)
    {
        std::unique_lock lock(f.m);
        f.cv.wait(lock, [&] { return f.blocks.size() < kQueuedBlocks || stop_; });
        if (stop_) return false;
        f.blocks.push_back(std::move(b));
        f.cv.notify_all();
        return true;
    }

    void finish(QueuedFile &f, const QString &error, const QString &prodCode, const std::optional<QString> &warning)
    {
        std::lock_guard lock(f.m);
        f.finished = true;
        f.error = error;
        f.lastProdCode = prodCode;
        f.warning = warning;
        f.cv.notify_all();
    }

    void read(QueuedFile &f)
    {
        DecodedBlock b;
        b.reserve(kBlockRows);
        QString error, prodCode;
        std::optional<QString> warning;
        try {
            // SQLite would take a folder for an empty database; say what it is.
            struct stat st {};
            if (::stat(bytesFromName(f.path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
                throw UserError(QStringLiteral("%1: is a folder, not a log database").arg(f.shown));
            sql::Connection conn(QStringLiteral("SQLConnectionImport"), sql::Connection::Mode::ReadOnly);
            sql::TableReader table(conn, QStringLiteral("log"), QStringLiteral("id"));
            std::optional<ReadingCopy> copy;
            try {
                openDeviceFile(conn, f.path);
                table.activate();
                copy.emplace(table, f.shown);
            } catch (const UserError &e) {
                throw UserError(QStringLiteral("%1: %2").arg(f.shown, e.text()));
            }
            while (!table.eof()) {
                copy->decode(b);
                if (b.rows == kBlockRows) {
                    if (!hand(f, b)) return;
                    b = DecodedBlock();
                    b.reserve(kBlockRows);
                }
                table.next();
            }
            prodCode = copy->lastProdCode();
            warning = walLossWarning(f.path, f.shown);
        } catch (const std::exception &e) {
            error = errorText(e);
            if (error.isEmpty()) error = QStringLiteral("unknown error");
            // A page found damaged half-way through comes with SQLite's text alone.
            if (!error.startsWith(f.shown + QLatin1Char(':'))) error = QStringLiteral("%1: %2").arg(f.shown, error);
        }
        // The rows read before an error are posted before the error is.
        if (b.rows > 0 && !hand(f, b)) return;
        finish(f, error, prodCode, warning);
    }

    std::vector<std::unique_ptr<QueuedFile>> &files_;
    std::vector<std::thread> threads_;
    std::atomic<size_t> nextRead_{0}, nextCheck_{0};
    std::atomic<bool> stop_{false};
};

} // namespace

ImportResult importFolder(const QString &folder, MemTable &log, MemTable &minMax, const ImportProgress &progress)
{
    ViewsSuspended suspended{&log, &minMax};
    ImportResult r;
    r.counters.reset();
    log.empty();
    minMax.empty();
    r.folder = QDir::cleanPath(folder);
    r.started.start();
    r.progressMaximum = GetFilesCount(r.folder, QStringLiteral("*.db"));
    if (progress.begin) progress.begin(r.progressMaximum);

    std::vector<std::unique_ptr<QueuedFile>> files;
    QStringList names;
    try {
        names = listLogFiles(r.folder);
    } catch (const std::exception &e) {
        r.error = errorText(e);
        return r;
    }
    for (const QString &name : names) {
        auto f = std::make_unique<QueuedFile>();
        f->path = r.folder + QLatin1Char('/') + name;
        f->shown = QDir::toNativeSeparators(shownName(f->path));
        files.push_back(std::move(f));
    }
    DailyExtremes days;
    {
        ReadAhead workers(files);
        DecodedBlock b;
        std::vector<QString> strings;
        size_t i = 0;
        try {
            for (; i < files.size(); ++i) {
                if (progress.advance) progress.advance(int(i) + 1);
                QueuedFile &f = *files[i];
                strings.clear();
                // A damaged file gives no row, however many it would read as.
                if (const QString damage = workers.damage(f); !damage.isEmpty()) {
                    r.error = damage;
                    break;
                }
                while (workers.take(f, b)) {
                    appendBlock(b, strings, log);
                    for (int row = 0; row < b.rows; ++row) {
                        days.add(b.values[size_t(row)]);
                        r.counters.step(b.values[size_t(row)]);
                        if (b.hasB[size_t(row)]) r.compartmentBSeen = true;
                    }
                    r.records += b.rows;
                }
                if (!f.error.isEmpty()) {
                    r.error = f.error;
                    break;
                }
                r.files << shownName(names[qsizetype(i)]);
                if (f.warning) r.warnings.append({shownName(names[qsizetype(i)]) + QStringLiteral("-wal"), *f.warning});
                r.productCode = f.lastProdCode;
                if (progress.fileRead) progress.fileRead(f.lastProdCode);
            }
        } catch (const std::exception &e) {
            r.error = errorText(e);
            if (i < files.size()) r.error = QStringLiteral("%1: %2").arg(files[i]->shown, r.error);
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
