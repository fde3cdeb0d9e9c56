// glacelog-cli export FOLDER OUT.xlsx [--daily] [--columns user|all]: imports
// FOLDER as "Carica Letture" does and writes the readings grid (or, with
// --daily, the daily-extremes grid) as "Export Excel" would, through the same
// grid views and the same writer, with the sheet "Info" (Italian labels).
#include "SettingsFolder.h"
#include "ColumnProfiles.h"
#include "ExportInfo.h"
#include "Command.h"
#include "GridModel.h"
#include "ImportOutput.h"
#include "LibraryMessages.h"
#include "ProgressLine.h"
#include "XlsxExport.h"

#include <QDir>

namespace gl::cli {
namespace {

int runExport(const QStringList &argsIn)
{
    QStringList args = argsIn;
    bool daily = false;
    QString columns;
    QStringList positional;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == u"--daily") daily = true;
        else if (a == u"--columns" && !args.isEmpty() && columns.isEmpty()) columns = args.takeFirst();
        else if (a.startsWith(u"--")) throw UsageError();
        else positional << a;
    }
    if (positional.size() != 2 || (daily && !columns.isEmpty())) throw UsageError();
    if (columns.isEmpty()) columns = QStringLiteral("user");
    if (columns != u"user" && columns != u"all") throw UsageError();

    const auto cabinet = loadFolder(positional[0]);
    std::unique_ptr<views::GridModel> view;
    if (daily) {
        view = std::make_unique<views::GridModel>(&cabinet->minMax(), QStringLiteral("cxGridDBTableView6"),
                                                  views::minMaxViewColumns(cabinet->minMax()));
    } else {
        view = std::make_unique<views::GridModel>(&cabinet->log(), QStringLiteral("gridDatiDBTableView1"),
                                                  views::readingsViewColumns(cabinet->log()));
        // The window's profile after start-up and an import, or the administrator's every column.
        if (columns == u"user") {
            views::applyUserProfile(*view);
            views::setTaggedColumnsVisible(*view, 2, cabinet->lastLoad().compartmentBSeen);
        } else {
            views::setAllColumnsVisible(*view, true);
        }
    }
    const views::GridSnapshot s = view->snapshot();
    const QString target = views::xlsxTargetPath(positional[1]);
    refuseSettingsFolderTarget(target);
    views::XlsxExportOptions options;
    options.info = views::exportInfoRows(views::cabinetExportInfo(*cabinet, QStringLiteral("glacelog-cli")));
    const QString shownTarget = QDir::toNativeSeparators(target);
    options.progress = [&shownTarget](const views::XlsxProgress &p) {
        if (p.finishing) {
            showProgress(QStringLiteral("writing %1: assembling the workbook").arg(shownTarget));
            return;
        }
        const qint64 percent = p.rowsTotal > 0 ? p.rowsDone * 100 / p.rowsTotal : 100;
        showProgress(QStringLiteral("writing %1: %2 of %3 rows (%4%)")
                         .arg(shownTarget)
                         .arg(p.rowsDone)
                         .arg(p.rowsTotal)
                         .arg(percent));
    };
    {
        const LibraryMessagesHeld held;
        // Erased before the library's held messages are passed on.
        const ProgressErased erased;
        views::writeXlsx(s, target, options);
    }
    out() << forStdout(shownTarget) << ": " << s.rows.size() << " rows, " << s.fields.size() << " columns\n";
    return 0;
}

const CliRegistrar reg({QStringLiteral("export"),
                        QStringLiteral("export FOLDER OUT.xlsx [--daily] [--columns user|all]"), &runExport});

} // namespace
} // namespace gl::cli
