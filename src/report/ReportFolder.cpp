#include "ReportFolder.h"

#include "DateTime.h"
#include "LogImport.h"

namespace gl::report {

ReportRequest cabinetReportRequest(const cabinet::Cabinet &c)
{
    ReportRequest r;
    r.log = &c.log();
    r.minMax = &c.minMax();
    r.productCode = c.productCode().value_or(QStringLiteral("..."));
    r.files = c.files();
    r.from = c.from().value_or(QDate());
    r.to = c.to().value_or(QDate());
    r.delayS = c.delayS();
    r.gapS = c.gapS();
    r.rules = c.evidenceOptions();
    r.generatedAt = QDateTime::currentDateTime();
    return r;
}

ReportRequest folderReportRequest(cabinet::Cabinet &c, std::optional<QDate> from, std::optional<QDate> to)
{
    const devicelog::DateRange tail = devicelog::tailDateRange(c.log());
    c.setRange(from.value_or(dt::toDate(tail.from)), to.value_or(dt::toDate(tail.to)));
    return cabinetReportRequest(c);
}

} // namespace gl::report
