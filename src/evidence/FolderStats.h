#pragma once
// The statistics of a loaded folder as `glacelog-cli stats` prints them: the
// files read and the evidence of the readings. The fleet's row of a cabinet
// takes its figures from the same result, so the two never disagree.
#include "Evidence.h"
#include "FolderLoad.h"

#include <QStringList>

namespace gl::evidence {

struct FolderStats {
    QStringList files; // read to their end, in reading order
    int warnings = 0;  // things the import read, but not whole
    Evidence evidence;
};

FolderStats folderStats(const devicelog::LoadedFolder &folder, const EvidenceOptions &options);

} // namespace gl::evidence
