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

namespace {
bool namesAFormat(const QString &suffix)
{
    const QString s = suffix.toLower();
    return s == QLatin1String("jpg") || s == QLatin1String("jpeg") || s == QLatin1String("png");
}
} // namespace

QString withImageExtension(const QString &path)
{
    // A name without extension, or with one that names no image format the
    // chart writes, gets ".jpg": the bytes always match what the name says.
    if (namesAFormat(QFileInfo(path).suffix())) return path;
    return path + (path.endsWith(QLatin1Char('.')) ? QStringLiteral("jpg") : QStringLiteral(".jpg"));
}

QByteArray imageFormatOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("png") ? QByteArrayLiteral("png")
                                                                      : QByteArrayLiteral("jpg");
}

} // namespace gl::chart
