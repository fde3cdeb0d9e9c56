// "Export Excel".
#include "SettingsFolder.h"
#include "FMain.h"

#include "DatiPage.h"

#include "Cabinet.h"
#include "EvidencePage.h"
#include "ExportInfo.h"
#include "FleetPage.h"
#include "GridView.h"
#include "MinMaxPage.h"
#include "Prompts.h"
#include "WaitCursor.h"
#include "XlsxExport.h"

namespace {

// The export's progress on the worker: the rows written of all, then the
// file being assembled (no count to show); "Annulla" ends it from there.
std::function<void(const gl::views::XlsxProgress &)> exportProgress(const gl::WorkProgress &work)
{
    return [&work, shown = qint64(-1)](const gl::views::XlsxProgress &p) mutable {
        work.throwIfStopped();
        const qint64 maximum = p.finishing ? 0 : p.rowsTotal;
        if (maximum != shown) work.maximum(shown = maximum);
        if (!p.finishing) work.position(p.rowsDone);
    };
}

} // namespace

void TFRM_Main::dxBarExportExcelClick()
{
    if (refusedWhileBusy()) return;
    QWidget *page = PageControl1->currentWidget();
    QTableView *grid = page == pageDati            ? pageDati->gridDatiElenco
                       : page == pageMinimoMassimo ? static_cast<QTableView *>(pageMinimoMassimo->gridMinMax)
                       : page == pageEpisodi       ? static_cast<QTableView *>(EvidenzaEpisodi->gridEpisodi)
                       : page == pageFlotta        ? static_cast<QTableView *>(FlottaArmadi->gridFlotta)
                                                   : nullptr;
    if (!grid) return;
    gl::guarded([&] {
        const std::optional<QString> chosen = gl::prompts().saveFile(gl::views::xlsxSaveRequest());
        if (!chosen) return;
        const std::optional<QString> target = gl::views::confirmXlsxTarget(*chosen);
        if (!target) return;
        gl::refuseSettingsFolderTarget(*target);
        gl::WaitCursor wait;
        gl::views::XlsxExportOptions options;
        // The fleet's rows come from every cabinet under its folder, judged with the default settings.
        gl::views::ExportInfo info;
        if (page == pageFlotta) {
            info.folder = FlottaArmadi->root();
            info.generatedAt = QDateTime::currentDateTime();
            info.program = QStringLiteral("Glacelog");
        } else {
            info = gl::views::cabinetExportInfo(*cabinet, QStringLiteral("Glacelog"));
        }
        options.info =
            gl::views::exportInfoRows(info, [this](const QString &italian) { return traduciTesto(italian); });
        // The rows as the grid shows them now; written on a worker while the
        // window refuses what could change them. Cancelled, no file is left.
        std::vector<gl::views::XlsxSheet> sheets;
        if (page == pageEpisodi) sheets = EvidenzaEpisodi->exportSheets();
        else sheets.push_back({gridSnapshot(grid), QString()});
        const bool written = workApart([&](const gl::WorkProgress &progress) {
            gl::views::XlsxExportOptions o = options;
            o.progress = exportProgress(progress);
            gl::views::writeXlsx(std::move(sheets), *target, o);
            return true;
        });
        if (!written) return;
        showSaved(*target);
    });
}
