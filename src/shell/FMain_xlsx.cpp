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

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

namespace {

// Wait cursor and a progress dialog for the length of an export. The window
// is repainted from the progress callback, but user input waits until the
// export ends: nothing may change the table while its rows are written.
class ExportProgress {
public:
    explicit ExportProgress(QWidget *window) : dialog_(QStringLiteral("Export Excel..."), QString(), 0, 0, window)
    {
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setCancelButton(nullptr);
        dialog_.setMinimumDuration(500);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        clock_.start();
    }

    gl::views::XlsxExportOptions options()
    {
        gl::views::XlsxExportOptions o;
        o.progress = [this](const gl::views::XlsxProgress &p) { step(p); };
        return o;
    }

private:
    void step(const gl::views::XlsxProgress &p)
    {
        if (clock_.elapsed() < 50) return;
        clock_.restart();
        if (p.finishing) {
            dialog_.setRange(0, 0); // the file is being assembled: no count to show
            dialog_.setValue(0);
        } else {
            dialog_.setRange(0, int(std::min<qint64>(p.rowsTotal, INT_MAX)));
            dialog_.setValue(int(std::min<qint64>(p.rowsDone, INT_MAX)));
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    gl::WaitCursor wait_;
    QProgressDialog dialog_;
    QElapsedTimer clock_;
};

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
        ExportProgress progress(this);
        gl::views::XlsxExportOptions options = progress.options();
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
        if (page == pageEpisodi) gl::views::writeXlsx(EvidenzaEpisodi->exportSheets(), *target, options);
        else gl::views::writeXlsx(gridSnapshot(grid), *target, options);
        showSaved(*target);
    });
}
