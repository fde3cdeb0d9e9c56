/*
 * Imports a folder into fresh in-memory tables, then builds a report request from them. The
 * request borrows the tables by raw pointer, so the ReportFolder must outlive it.
 */
#include "ReportFolder.h"

#include "DateTime.h"
#include "Errors.h"
#include "LogTable.h"
#include "ReportFile.h"

#include <QDir>
#include <QFileInfo>

namespace gl::report {

ReportFolder importReportFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        throw UserError(QStringLiteral("%1: no such folder").arg(QDir::toNativeSeparators(folder)));
    ReportFolder f{devicelog::makeLogTable(), devicelog::makeMinMaxTable(), {}, {}};
    QList<int> counts;
    devicelog::ImportProgress progress;
    // Called while importFolder runs, after a file is read: it notes the running total that
    // loadedFiles later turns into readings per file.
    progress.fileRead = [&](const QString &) { counts << f.log->recordCount(); };
    f.imported = devicelog::importFolder(folder, *f.log, *f.minMax, progress);
    if (!f.imported.ok()) throw UserError(f.imported.error);
    f.files = loadedFiles(f.imported.files, counts);
    return f;
}

ReportRequest folderReportRequest(ReportFolder &f, std::optional<QDate> from, std::optional<QDate> to)
{
    const devicelog::DateRange tail = devicelog::tailDateRange(*f.log);
    ReportRequest r;
    r.log = f.log.get();
    r.minMax = f.minMax.get();
    r.productCode = f.imported.productCode.value_or(QStringLiteral("..."));
    r.files = f.files;
    // A missing bound falls back to the log's tail range on its own; the other stays as given.
    r.from = from.value_or(dt::toDate(tail.from));
    r.to = to.value_or(dt::toDate(tail.to));
    r.generatedAt = QDateTime::currentDateTime();
    return r;
}

} // namespace gl::report
