#pragma once
// Checks that a zip package of XML parts (an XLSX workbook) is complete:
// the directory is readable, and every part inflates to its stated size and
// checksum and ends with the closing tag of its root element. The export runs it on the
// workbook it has just written, because libxlsxwriter can report success for
// a package whose parts were cut short by a full disk.
#include <QString>

namespace gl::views {

// Empty when the package is complete; otherwise what is wrong (the part's
// name where one is at fault).
QString packageDefect(const QString &path);

} // namespace gl::views
