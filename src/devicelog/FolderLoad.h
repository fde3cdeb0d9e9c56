#pragma once
// A folder of device logs loaded into tables of its own, outside any window:
// what glacelog-cli's import commands and the fleet summary read.
#include "LogImport.h"
#include "LogTable.h"

#include <memory>

namespace gl::devicelog {

struct LoadedFolder {
    std::unique_ptr<MemTable> log = makeLogTable();
    std::unique_ptr<MemTable> minMax = makeMinMaxTable();
    ImportResult result;
};

// Imports `folder` as "Carica Letture" does. Throws UserError when it is no
// folder, holds no log file, or the import stops at an error; warnings (what
// was read, but not whole) stay in the result for the caller to tell.
// The tables belong to the calling thread: a worker may load and drop them
// without touching anything of the window's thread.
LoadedFolder loadFolder(const QString &folder);

} // namespace gl::devicelog
