#pragma once
// The one way a folder of device logs becomes a cabinet, for "Carica
// Letture", glacelog-cli and glacelog-report: the folder checked before
// anything is emptied, every logdb*.db file imported (LogImport.h), the
// readings each file gave counted, the product code and the warnings kept.
#include "Cabinet.h"

#include <QTextStream>
#include <functional>
#include <memory>

namespace gl::cabinet {

struct LoadOptions {
    // The window's progress bar and product-code label; after each file
    // `fileRead` runs once the cabinet has counted the file's readings.
    devicelog::ImportProgress progress;
    // Each warning of the load, in file order, once the load has ended.
    std::function<void(const devicelog::ImportWarning &)> warned;
    // An error in a file thrown (UserError) once the load has ended, after
    // `loaded` (the command then says the error alone, no warnings);
    // otherwise it is only in the result, so the window can show what was
    // read before it reports the error.
    bool throwError = false;
};

// Loads `folder` into `cabinet`. A folder that does not exist, cannot be
// listed or holds no log file throws UserError before anything changes: what
// the cabinet held stays, and no signal is sent. Otherwise the cabinet's
// tables are emptied and refilled, its files, product code and warnings are
// those of this load, `loaded` is emitted, and the import's result is
// returned. An error in a file stops the import there; the readings before it
// stay (see `throwError`). The evidence settings are left as they were.
const devicelog::ImportResult &loadCabinet(Cabinet &cabinet, const QString &folder, const LoadOptions &options = {});

// A load done apart from the cabinet, so that the cabinet keeps showing what
// it held until the load is over (and keeps it when the load is cancelled):
// prepareLoad reads `folder` into tables of its own, on any thread (the
// callbacks of `options.progress` run on that thread), with the same folder
// checks; installLoad, on the cabinet's thread, makes it the cabinet's load
// exactly as loadCabinet would have left it. loadCabinet is the two at once.
struct PreparedLoad {
    std::unique_ptr<MemTable> log, minMax;
    devicelog::ImportResult result;
    QList<CabinetFile> files;
};
std::unique_ptr<PreparedLoad> prepareLoad(const QString &folder, const LoadOptions &options = {});
const devicelog::ImportResult &installLoad(Cabinet &cabinet, PreparedLoad &load, const LoadOptions &options = {});

// A new cabinet holding `folder`, for a program without a window.
std::unique_ptr<Cabinet> loadCabinet(const QString &folder, const LoadOptions &options);

// How glacelog-cli and glacelog-report load: an error is thrown, and each
// warning is printed on `err` as one line "glacelog-cli: warning: <text>",
// control characters escaped; the command goes on.
LoadOptions commandLineLoad(QTextStream &err);

} // namespace gl::cabinet
