#pragma once
// Export of a grid, as the user sees it, to an XLSX workbook.
//
// The workbook holds one worksheet named after the file's base name (made a
// valid sheet name), a header row of the visible captions, then every row of
// the view in its order. Values keep their type: numbers as numbers, date-times
// and dates as date values with a format that shows them, text as text; nulls
// and NaN stay blank. A grid longer than a worksheet continues on further
// worksheets "<name> (2)", "<name> (3)", each with the header row again.
// Given the lines of ExportInfo.h, a last worksheet "Info" holds them.
//
// libxlsxwriter runs in constant-memory mode (one row in memory at a time)
// and writes the workbook: its styles, its small sheets and the sheet "Info".
// A large grid sheet's cells are made apart, as the library would write them,
// in blocks of rows turned to XML and deflated on worker threads, and joined
// into the sheet's part of the package the library assembled (ZipSplice.h).
// The workbook is written to a temporary file beside the target that
// replaces the target only once complete.
#include "ExportInfo.h"
#include "GridSnapshot.h"
#include "Prompts.h"

#include <QString>
#include <functional>
#include <optional>

namespace gl::views {

// Rows a worksheet holds under its header row.
constexpr int kMaxDataRowsPerSheet = 1048575;

struct XlsxProgress {
    qint64 rowsDone = 0;
    qint64 rowsTotal = 0;
    bool finishing = false; // every row written; the workbook file is being assembled
};

struct XlsxExportOptions {
    int maxDataRowsPerSheet = kMaxDataRowsPerSheet; // lowered by tests to reach the split cheaply
    // Called on the caller's thread: every `progressEveryRows` rows, and
    // repeatedly (with `finishing` set) while the file is assembled.
    std::function<void(const XlsxProgress &)> progress;
    int progressEveryRows = 8192;
    // The lines of the sheet "Info" after the grids' sheets (exportInfoRows); none: no such sheet.
    std::vector<InfoRow> info;
    // A grid sheet of at least this many cells (rows, header included, times
    // columns) has its cells made on worker threads; smaller ones are written
    // cell by cell by libxlsxwriter. Tests set 0 or the maximum to compare the two.
    qint64 parallelFromCells = kParallelFromCells;
    static constexpr qint64 kParallelFromCells = 1 << 18;
};

// The save dialog of "Export Excel": default extension "xlsx", filter
// "Microsoft Excel |*.xlsx", "Export.xlsx" proposed every time, and the
// question before an existing file is replaced.
FileDialogRequest xlsxSaveRequest();

// The file an export to `chosen` writes: a name without extension gets
// ".xlsx", another extension is replaced by ".xlsx"; ".xlsx" in any letter
// case is kept.
QString xlsxTargetPath(const QString &chosen);

// The target for the name the save dialog confirmed. When replacing the
// extension gives another name and that file exists, the user is asked
// (through Prompts) before it is replaced: the dialog confirmed only the
// typed name. nullopt when the user says no.
std::optional<QString> confirmXlsxTarget(const QString &chosen);

// Writes `grid` to `path` (the final name, see xlsxTargetPath). Throws
// UserError when the file cannot be written; the file that was there before
// is then left as it was.
void writeXlsx(const GridSnapshot &grid, const QString &path, const XlsxExportOptions &options = {});

// Several grids in one workbook, each on its own worksheet(s) in this order,
// under its name (made a valid sheet name; an empty name: the file's base
// name; a name already used gets " (2)" and so on).
struct XlsxSheet {
    GridSnapshot grid;
    QString name;
};
void writeXlsx(std::vector<XlsxSheet> sheets, const QString &path, const XlsxExportOptions &options = {});

} // namespace gl::views
