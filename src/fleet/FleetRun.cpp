#include "FleetRun.h"

#include "Errors.h"
#include "FileListing.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace gl::fleet {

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
                row = summariseCabinet(path, options.evidence);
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
