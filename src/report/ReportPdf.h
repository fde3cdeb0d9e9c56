#pragma once
// The PDF report: A4 portrait pages with the report's blocks, the chart as
// vector graphics, and a footer with the program, the generation date-time
// and "n / N". Written through QPdfWriter to a temporary file beside the
// target and renamed over it once complete. Needs a QApplication (the chart
// is a widget, never shown; the offscreen platform will do).
#include "ReportContent.h"
#include "ReportRegister.h"

#include <QString>

namespace gl::report {

struct ReportResult {
    int pages = 0;
    int records = 0; // readings in the range
    int episodes = 0;
    int64_t registerId = 0; // the report's row in the register; 0 when not registered
};

// Writes the report of `r` to `path`; throws UserError when the file cannot
// be written (an existing file is then left as it was). `r.log`'s cursor is
// put back where it was.
// With `reg`, the report is entered in the register: its number is taken
// first (the PDF's metadata and its "Verifica" block carry it), the row is
// appended once the file is complete and kept once it took its place; a
// failure anywhere leaves the register as it was.
ReportResult writeReport(const ReportRequest &r, const QString &path, record::ReportRegister *reg = nullptr);

} // namespace gl::report
