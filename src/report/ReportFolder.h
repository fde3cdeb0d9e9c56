#pragma once
// The request for a cabinet's report: what the window's "Rapporto PDF" and
// glacelog-report both start from.
#include "Cabinet.h"
#include "ReportContent.h"

#include <optional>

namespace gl::report {

// The cabinet's tables, files, product code ("..." before any load), alarm
// delay, gap and range (both bounds set), generated now. The caller adds the
// translation, the messages and the chart's series.
ReportRequest cabinetReportRequest(const cabinet::Cabinet &c);

// The report of a cabinet loaded without a window, from `from` to `to`
// (days); a bound not given is the one the chart's date editors get after
// the import. The cabinet's range becomes the report's.
ReportRequest folderReportRequest(cabinet::Cabinet &c, std::optional<QDate> from = {}, std::optional<QDate> to = {});

} // namespace gl::report
