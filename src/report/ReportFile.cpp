#include "ReportFile.h"

#include "DateTime.h"

#include <QFileInfo>

namespace gl::report {

FileDialogRequest pdfSaveRequest(double startDate, double endDate)
{
    FileDialogRequest req;
    req.defaultExt = QStringLiteral("pdf");
    req.filter = QStringLiteral("PDF |*.pdf");
    req.proposedName = QStringLiteral("Rapporto ") + dt::formatDmyDash(startDate) + QStringLiteral(" al ") +
                       dt::formatDmyDash(endDate) + QStringLiteral(".pdf");
    req.overwritePrompt = true;
    return req;
}

QString withPdfExtension(const QString &path)
{
    // The test ignores case: "a.PDF" stays as it is, "a.txt" becomes "a.txt.pdf" and "a." becomes
    // "a.pdf".
    if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) return path;
    return path + (path.endsWith(QLatin1Char('.')) ? QStringLiteral("pdf") : QStringLiteral(".pdf"));
}

std::optional<QString> confirmPdfTarget(const QString &chosen)
{
    return confirmChangedTarget(chosen, withPdfExtension(chosen));
}

} // namespace gl::report
