#pragma once
// A fleet run: every cabinet folder under a root summed up, on a few worker
// threads, each of which sums up one cabinet at a time, streamed where the
// folder allows it (CabinetStream.h), else loaded whole and let go; together
// they hold at most half again what the largest cabinet's whole load would,
// however many cabinets and workers there are.
#include "FleetCache.h"
#include "FleetRow.h"

#include <QStringList>
#include <atomic>
#include <functional>

namespace gl::fleet {

// The direct sub-folders of `root` that hold log files (logdb*.db), by name
// in natural order. Throws UserError when `root` is no folder or cannot be listed.
QStringList cabinetFolders(const QString &root);

// The folders whose position (from 0) modulo `count` is `index`: shards run
// on any number of machines, and their rows together are the whole fleet's.
QStringList shardOf(const QStringList &folders, int index, int count);

// What the figures depend on besides the files, as the cache's key text.
QString optionsText(const evidence::EvidenceOptions &options);

struct FleetRunOptions {
    evidence::EvidenceOptions evidence;
    int jobs = 0;                              // workers; 0: the processor count
    FleetCache *cache = nullptr;               // rows of unchanged cabinets come from it, new ones go to it
    const std::atomic<bool> *cancel = nullptr; // when set, no further cabinet is started
};

// Sums up `root`/`folder` for every folder (cabinetFolders' names) and hands
// each row to `done` as soon as it is there, with its position in `folders`.
// `done` is called on the worker threads, one call at a time. Returns when
// every started cabinet is done.
void runFleet(const QString &root, const QStringList &folders, const FleetRunOptions &options,
              const std::function<void(int position, const FleetRow &row)> &done);

} // namespace gl::fleet
