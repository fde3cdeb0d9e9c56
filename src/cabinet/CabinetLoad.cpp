#include "CabinetLoad.h"

#include "ControlEscapes.h"
#include "Errors.h"
#include "FileListing.h"
#include "LogTable.h"

#include <QDir>
#include <QFileInfo>

namespace gl::cabinet {

std::unique_ptr<PreparedLoad> prepareLoad(const QString &folder, const LoadOptions &options)
{
    if (!QFileInfo(folder).isDir())
        throw UserError(QStringLiteral("%1: no such folder").arg(QDir::toNativeSeparators(folder)));
    // A folder without log files (or one that cannot be listed) would empty
    // the cabinet for nothing: what it holds stays.
    devicelog::requireLogFiles(folder);

    auto load = std::make_unique<PreparedLoad>();
    load->log = devicelog::makeLogTable();
    load->minMax = devicelog::makeMinMaxTable();
    int before = 0;
    devicelog::ImportProgress progress = options.progress;
    progress.fileRead = [&](const QString &code) {
        const int after = load->log->recordCount();
        load->files.append({QString(), after - before});
        before = after;
        if (options.progress.fileRead) options.progress.fileRead(code);
    };
    load->result = devicelog::importFolder(folder, *load->log, *load->minMax, progress);
    for (qsizetype i = 0; i < load->files.size() && i < load->result.files.size(); ++i)
        load->files[i].name = load->result.files[i];
    return load;
}

const devicelog::ImportResult &installLoad(Cabinet &cabinet, PreparedLoad &load, const LoadOptions &options)
{
    cabinet.evidence_.reset();
    cabinet.log_->takeRows(*load.log);
    cabinet.minMax_->takeRows(*load.minMax);
    cabinet.load_ = std::move(load.result);
    cabinet.files_ = std::move(load.files);
    cabinet.productCode_ = cabinet.load_.productCode.value_or(QString());
    emit cabinet.loaded();

    if (options.throwError && !cabinet.load_.ok()) throw UserError(cabinet.load_.error);
    if (options.warned)
        for (const auto &w : cabinet.load_.warnings) options.warned(w);
    return cabinet.load_;
}

const devicelog::ImportResult &loadCabinet(Cabinet &cabinet, const QString &folder, const LoadOptions &options)
{
    const std::unique_ptr<PreparedLoad> load = prepareLoad(folder, options);
    return installLoad(cabinet, *load, options);
}

std::unique_ptr<Cabinet> loadCabinet(const QString &folder, const LoadOptions &options)
{
    auto cabinet = std::make_unique<Cabinet>();
    loadCabinet(*cabinet, folder, options);
    return cabinet;
}

LoadOptions commandLineLoad(QTextStream &err)
{
    LoadOptions o;
    o.throwError = true;
    o.warned = [&err](const devicelog::ImportWarning &w) {
        err << "glacelog-cli: warning: " << escapeControls(w.text) << "\n";
        err.flush();
    };
    return o;
}

} // namespace gl::cabinet
