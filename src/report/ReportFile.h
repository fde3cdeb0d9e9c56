#pragma once
// The report's file: the save dialog of "Rapporto PDF" and the name it ends
// up with.
#include "Prompts.h"
#include "ReportContent.h"

#include <optional>

namespace gl::report {

// "Rapporto dd-mm-yyyy al dd-mm-yyyy.pdf" for the range; PDF only, overwrite question on.
FileDialogRequest pdfSaveRequest(double startDate, double endDate);

// The file name with ".pdf" added when it has another extension or none.
QString withPdfExtension(const QString &path);

// The name to write for a name chosen in the save dialog: ".pdf" added, and
// when that names another file that exists, the user asked before it is
// replaced (nullopt: not replaced).
std::optional<QString> confirmPdfTarget(const QString &chosen);

} // namespace gl::report
