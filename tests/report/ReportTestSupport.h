#pragma once
// Reading a report back as its reader would: poppler's pdfinfo, pdftotext and
// pdfimages on the written file.
#include "TestSupport.h"

#include <QRegularExpression>
#include <QString>

namespace gl::test {

struct PdfFacts {
    int pages = -1;
    QString pageSize; // "595 x 842 pts (A4)"
    QString text;     // pdftotext, whole document
    int images = -1;  // raster images in the file
};

inline PdfFacts readPdf(const QString &path)
{
    PdfFacts f;
    const ProgramRun info = runProgram(QStringLiteral("pdfinfo"), {path});
    if (info.status != 0) return f;
    const QString i = QString::fromUtf8(info.out);
    f.pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(i).captured(1).toInt();
    f.pageSize = QRegularExpression(QStringLiteral("Page size:\\s+([^\\n]+)")).match(i).captured(1).trimmed();
    f.text = QString::fromUtf8(runProgram(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).out);
    // pdfimages -list: two header lines, then one line per image.
    const QStringList lines =
        QString::fromUtf8(runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).out)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    f.images = int(lines.size()) - 2;
    return f;
}

} // namespace gl::test
