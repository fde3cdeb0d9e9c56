/*
 * Prepares the save dialog and file name for a PDF report and turns an import's running record
 * counts into readings per file.
 */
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

QList<LoadedFile> loadedFiles(const QStringList &names, const QList<int> &countsAfter)
{
    QList<LoadedFile> files;
    int before = 0;
    for (qsizetype i = 0; i < names.size() && i < countsAfter.size(); ++i) {
        // Running counts 10, 25, 25 give 10, 15 and 0 readings; names beyond the shorter list are
        // dropped.
        files.append({names[i], countsAfter[i] - before});
        before = countsAfter[i];
    }
    return files;
}

} // namespace gl::report
