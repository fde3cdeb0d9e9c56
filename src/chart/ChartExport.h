#pragma once
// The save dialog of "Salva Grafico", the file name it returns, and the texts
// the picture carries besides the chart.
#include "MemTable.h"
#include "Prompts.h"

#include <QDateTime>
#include <functional>

namespace gl::chart {

// "Export grafico dd-mm-yyyy al dd-mm-yyyy.jpg" for the chart's date range.
QString proposedImageName(double startDate, double endDate);

// The save dialog: JPEG only, overwrite question on.
FileDialogRequest imageSaveRequest(double startDate, double endDate);

// The file "Salva Grafico" writes for a typed name: kept when it ends in
// ".jpg", ".jpeg" or ".png" (any letter case), otherwise with ".jpg" added.
QString withImageExtension(const QString &path);
// The format a name so completed is written in: "png" or "jpg".
QByteArray imageFormatOf(const QString &path);

// The narrowest picture "Salva Grafico" writes: a narrower chart is drawn
// larger (text and lines alike), so a picture printed or pasted into a
// document stays legible.
constexpr int kMinImageWidth = 1600;

// The range a picture of the chart shows, for its title: while the reading
// axis shows every reading of `chart` (keys `lower` .. `upper`, one per
// reading), the charted dates "dd/mm/yyyy - dd/mm/yyyy"; a zoomed view, the
// Data of its first and last reading in view as wall-clock text without a
// zone, "dd/mm/yyyy hh:mm:ss - dd/mm/yyyy hh:mm:ss".
QString shownRangeText(const MemTable &chart, double lower, double upper, double startDate, double endDate);

// The picture's footer line: "Product Code <code> - Generato il dd/mm/yyyy
// hh:mm:ss", labels through `translate` (Italian when unset).
QString imageFooterText(const QString &productCode, const QDateTime &generatedAt,
                        const std::function<QString(const QString &)> &translate = {});

} // namespace gl::chart
