#include "FolderStats.h"

namespace gl::evidence {

FolderStats folderStats(const devicelog::LoadedFolder &folder, const EvidenceOptions &options)
{
    FolderStats s;
    s.files = folder.result.files;
    s.warnings = int(folder.result.warnings.size());
    s.evidence = computeEvidence(*folder.log, options);
    return s;
}

} // namespace gl::evidence
