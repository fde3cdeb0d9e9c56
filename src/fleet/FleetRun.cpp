#include "FleetRun.h"

#include "CabinetStream.h"

#include "Errors.h"
#include "FileListing.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <mutex>
#include <thread>
#include <vector>

namespace gl::fleet {

namespace {

// The bytes the cabinets being summed up at one time may hold together. A
// cabinet waits its turn (first come, first served, so a whole load is not
// passed over for ever by streamed ones) until what it needs fits beside
// what the others hold; one that needs more than all of it runs alone.
class MemoryBudget {
public:
    explicit MemoryBudget(int64_t bytes) : total_(bytes) {}

    class Share {
    public:
        Share(MemoryBudget &b, int64_t bytes) : b_(b), bytes_(bytes)
        {
            std::unique_lock lock(b_.m_);
            const uint64_t ticket = b_.tickets_++;
            b_.cv_.wait(lock,
                        [&] { return ticket == b_.serving_ && (b_.used_ == 0 || b_.used_ + bytes_ <= b_.total_); });
            ++b_.serving_;
            b_.used_ += bytes_;
            b_.cv_.notify_all();
        }
        ~Share()
        {
            const std::lock_guard lock(b_.m_);
            b_.used_ -= bytes_;
            b_.cv_.notify_all();
        }
        Share(const Share &) = delete;
        Share &operator=(const Share &) = delete;

    private:
        MemoryBudget &b_;
        int64_t bytes_;
    };

private:
    const int64_t total_;
    std::mutex m_;
    std::condition_variable cv_;
    int64_t used_ = 0;
    uint64_t tickets_ = 0, serving_ = 0;
};

// Gives the memory of a cabinet just summed up back to the system before its
// share of the budget goes: freed, it would stay in the worker's own heap,
// which no other worker's next cabinet can use.
void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// A cabinet's row in as little memory as it can: streamed when the folder
// allows it, else loaded whole.
FleetRow summarise(const QString &path, const evidence::EvidenceOptions &options, MemoryBudget &budget)
{
    {
        const MemoryBudget::Share share(budget, std::min(streamedLoadBytes(), wholeLoadBytes(path)));
        std::optional<CabinetFigures> figures = streamCabinet(path, options);
        releaseFreedMemory();
        if (figures) {
            FleetRow row;
            row.path = path;
            row.folder = QFileInfo(path).fileName();
            row.figures = std::move(*figures);
            return row;
        }
    }
    const MemoryBudget::Share share(budget, wholeLoadBytes(path));
    FleetRow row = summariseCabinet(path, options);
    releaseFreedMemory();
    return row;
}

} // namespace

QStringList cabinetFolders(const QString &root)
{
    const QFileInfo info(root);
    if (!info.isDir()) throw UserError(QStringLiteral("%1: no such folder").arg(QDir::toNativeSeparators(root)));
    QDir dir(root);
    if (!dir.isReadable()) throw UserError(QStringLiteral("%1: cannot be listed").arg(QDir::toNativeSeparators(root)));
    QStringList found;
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString sub = dir.filePath(name);
        try {
            if (!devicelog::listLogFiles(sub).isEmpty()) found << name;
        } catch (const UserError &) {
            found << name; // it cannot be listed: a row says so
        }
    }
    std::sort(found.begin(), found.end(), devicelog::naturalLess);
    return found;
}

QStringList shardOf(const QStringList &folders, int index, int count)
{
    QStringList r;
    for (qsizetype i = 0; i < folders.size(); ++i)
        if (i % count == index) r << folders[i];
    return r;
}

QString optionsText(const evidence::EvidenceOptions &o)
{
    // The rules go in only when some are set: the rows cached before them stay good.
    const QString rules = evidence::rulesText(o);
    return QStringLiteral("from=%1 to=%2 delay=%3 gap=%4")
               .arg(o.from ? o.from->toString(Qt::ISODate) : QString(), o.to ? o.to->toString(Qt::ISODate) : QString())
               .arg(o.delayS)
               .arg(o.gapS) +
           (rules.isEmpty() ? QString() : u' ' + rules);
}

void runFleet(const QString &root, const QStringList &folders, const FleetRunOptions &options,
              const std::function<void(int position, const FleetRow &row)> &done)
{
    const QString opts = optionsText(options.evidence);
    // Memory at most half again that of loading the largest cabinet alone,
    // however many run at once.
    int64_t largest = 0;
    for (const QString &folder : folders) largest = std::max(largest, wholeLoadBytes(QDir(root).filePath(folder)));
    MemoryBudget budget(largest + largest / 2);
    std::atomic<int> next{0};
    std::mutex doneMutex;
    const auto work = [&] {
        for (;;) {
            if (options.cancel && options.cancel->load()) return;
            const int i = next.fetch_add(1);
            if (i >= folders.size()) return;
            const QString path = QDir(root).filePath(folders[i]);
            FleetRow row;
            const QString key = options.cache ? FleetCache::keyOf(path, opts) : QString();
            if (const auto cached = options.cache ? options.cache->find(path, key) : std::nullopt) {
                row.folder = folders[i];
                row.path = path;
                row.figures = *cached;
            } else {
                row = summarise(path, options.evidence, budget);
                // An error is read again next time: it may lie in the folder's
                // surroundings (a -shm that could not be made), not in its files.
                if (options.cache && row.ok() && FleetCache::keyOf(path, opts) == key)
                    options.cache->put(path, key, row.figures);
            }
            const std::lock_guard lock(doneMutex);
            done(i, row);
        }
    };
    const int jobs =
        std::clamp(options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency())), 1,
                   int(std::max<qsizetype>(1, folders.size())));
    std::vector<std::thread> workers;
    for (int j = 1; j < jobs; ++j) workers.emplace_back(work);
    work();
    for (auto &t : workers) t.join();
}

} // namespace gl::fleet
