#pragma once
// The save dialog of "Salva Grafico" and the file name it returns.
#include "Prompts.h"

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

} // namespace gl::chart
