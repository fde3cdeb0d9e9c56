#include "ChartExport.h"

#include "DateTime.h"

#include <QFileInfo>

namespace gl::chart {

QString proposedImageName(double startDate, double endDate)
{
    return QStringLiteral("Export grafico ") + dt::formatDmyDash(startDate) + QStringLiteral(" al ") +
           dt::formatDmyDash(endDate) + QStringLiteral(".jpg");
}

FileDialogRequest imageSaveRequest(double startDate, double endDate)
{
    FileDialogRequest req;
    req.defaultExt = QStringLiteral("jpg");
    req.filter = QStringLiteral("Image |*.jpg");
    req.proposedName = proposedImageName(startDate, endDate);
    req.overwritePrompt = true;
    return req;
}

QString withJpegExtension(const QString &path)
{
    if (!QFileInfo(path).suffix().isEmpty()) return path;
    return path + (path.endsWith(QLatin1Char('.')) ? QStringLiteral("jpg") : QStringLiteral(".jpg"));
}

} // namespace gl::chart
