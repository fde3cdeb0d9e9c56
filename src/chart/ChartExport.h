#pragma once
// The save dialog of "Salva Grafico" and the file name it returns.
#include "Prompts.h"

namespace gl::chart {

// "Export grafico dd-mm-yyyy al dd-mm-yyyy.jpg" for the chart's date range.
QString proposedImageName(double startDate, double endDate);

// The save dialog: JPEG only, overwrite question on.
FileDialogRequest imageSaveRequest(double startDate, double endDate);

// A name typed without extension gets ".jpg".
QString withJpegExtension(const QString &path);

} // namespace gl::chart
