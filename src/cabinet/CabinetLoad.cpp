#include "CabinetLoad.h"

#include "ControlEscapes.h"
#include "Errors.h"
#include "FileListing.h"

#include <QDir>
#include <QFileInfo>

namespace gl::cabinet {

const devicelog::ImportResult &loadCabinet(Cabinet &cabinet, const QString &folder, const LoadOptions &options)
{
    if (!QFileInfo(folder).isDir())
        throw UserError(QStringLiteral("%1: no such folder").arg(QDir::toNativeSeparators(folder)));
    // A folder without log files (or one that cannot be listed) would empty
    // the cabinet for nothing: what it holds stays.
    devicelog::requireLogFiles(folder);

    QList<CabinetFile> files;
    int before = 0;
    devicelog::ImportProgress progress = options.progress;
    progress.fileRead = [&](const QString &code) {
        const int after = cabinet.log_->recordCount();
        files.append({QString(), after - before});
        before = after;
        if (options.progress.fileRead) options.progress.fileRead(code);
    };
    cabinet.evidence_.reset();
    cabinet.load_ = devicelog::importFolder(folder, *cabinet.log_, *cabinet.minMax_, progress);
    for (qsizetype i = 0; i < files.size() && i < cabinet.load_.files.size(); ++i)
        files[i].name = cabinet.load_.files[i];
    cabinet.files_ = std::move(files);
    cabinet.productCode_ = cabinet.load_.productCode.value_or(QString());
    emit cabinet.loaded();

    if (options.throwError && !cabinet.load_.ok()) throw UserError(cabinet.load_.error);
    if (options.warned)
        for (const auto &w : cabinet.load_.warnings) options.warned(w);
    return cabinet.load_;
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
