#pragma once
// A report without a window: a folder imported as "Carica Letture" does, and
// the request for its report over the range the date editors would show.
#include "LogImport.h"
#include "ReportContent.h"

#include <memory>
#include <optional>

namespace gl::report {

struct ReportFolder {
    std::unique_ptr<MemTable> log, minMax;
    devicelog::ImportResult imported;
    QList<LoadedFile> files;
};

// Throws UserError when the folder is missing or its import stops on an error.
ReportFolder importReportFolder(const QString &folder);

// The report of the folder from `from` to `to` (days); a bound not given is
// the one the chart's date editors get after the import.
ReportRequest folderReportRequest(ReportFolder &f, std::optional<QDate> from = {}, std::optional<QDate> to = {});

} // namespace gl::report
