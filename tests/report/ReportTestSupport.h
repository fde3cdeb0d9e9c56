#pragma once
// Reading a report back as its reader would: poppler's pdfinfo, pdftotext and
// pdfimages on the written file, and its episode list as laid out.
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

// The episode list as pdftotext -layout prints it: the start of every row,
// its day taken from the day row above it ("dd/mm/yyyy hh:mm:ss"), and each
// page's lines from its header row on. The lines of what happened around an
// excursion ("Contesto") are no rows: their times follow a word and one
// space, a row's start stands apart from its kind.
struct EpisodeList {
    QStringList starts;
    QList<QStringList> pages;
};

inline EpisodeList readEpisodeList(const QString &pdf)
{
    const QString layout = QString::fromUtf8(
        test::runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).out);
    static const QRegularExpression day(QStringLiteral("^\\s*(\\d\\d/\\d\\d/\\d{4})\\s*$"));
    static const QRegularExpression clock(QStringLiteral("(?<![\\d:/])\\d\\d:\\d\\d:\\d\\d(?![\\d:])"));
    EpisodeList list;
    QString current;
    for (const QString &page : layout.split(QLatin1Char('\f'))) {
        const QStringList lines = page.split(QLatin1Char('\n'));
        qsizetype at = -1;
        for (qsizetype i = 0; i < lines.size() && at < 0; ++i)
            if (lines[i].trimmed().startsWith(QStringLiteral("Tipo "))) at = i;
        if (at < 0) continue;
        list.pages << lines.mid(at);
        for (qsizetype i = at + 1; i < lines.size(); ++i) {
            if (lines[i].contains(QStringLiteral("Minimo / Massimo"))) break; // the daily table
            if (lines[i].contains(QStringLiteral("Generato il"))) continue;   // the footer
            if (const auto m = day.match(lines[i]); m.hasMatch()) current = m.captured(1);
            else if (const auto c = clock.match(lines[i]); c.hasMatch() && !current.isEmpty()) {
                const QString before = lines[i].left(c.capturedStart());
                if (before.trimmed().startsWith(QStringLiteral("Contesto"))) continue;
                if (!before.trimmed().isEmpty() && !before.endsWith(QStringLiteral("  "))) continue;
                list.starts << current + QLatin1Char(' ') + c.captured();
            }
        }
    }
    return list;
}

} // namespace gl::test
