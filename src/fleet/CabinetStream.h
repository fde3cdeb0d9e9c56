#pragma once
// A cabinet's row without its whole log in memory: the folder's files read
// as the import reads them (the same checks, the same copy of each reading),
// a few thousand readings at a time, straight into the evidence. It serves
// the usual folder, whose readings come in time order and which the import
// reads with nothing to say; for anything else (readings out of order, a
// -wal or -journal beside a file, a file the import would refuse or warn
// about, a link) it gives up and the caller loads the cabinet whole, so
// that the row is always what `glacelog-cli stats` says of the folder.
#include "FleetRow.h"

#include <cstdint>
#include <optional>

namespace gl::fleet {

// The figures of `path` under `options`, as figuresOf gives them for the
// loaded cabinet; none when the folder needs the whole load.
std::optional<CabinetFigures> streamCabinet(const QString &path, const evidence::EvidenceOptions &options);

// What a whole load of the folder `path` would hold at its peak, estimated
// from the size of its log files; and what a streamed one holds.
int64_t wholeLoadBytes(const QString &path);
int64_t streamedLoadBytes();

} // namespace gl::fleet
