// "Carica Letture": the log import. The loading itself is
// gl::cabinet::loadCabinet; this file only shows the cabinet's new state.
#include "FMain.h"

#include "DatiPage.h"

#include "CabinetLoad.h"
#include "ChartPage.h"
#include "DateTime.h"
#include "Errors.h"
#include "EvidencePage.h"
#include "FileListing.h"
#include "LogImport.h"
#include "OutsideText.h"
#include "ShownText.h"

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

using namespace gl::devicelog;

// Files read whole but with readings missing (a damaged -wal) are no error:
// the status bar names them until the next import, the whole text as tooltip.
void TFRM_Main::showImportWarnings(const QList<gl::devicelog::ImportWarning> &warnings)
{
    auto *panel = StatusBar->findChild<QLabel *>(QStringLiteral("StatusPanel4"));
    if (!panel) return;
    QStringList files, texts;
    for (const auto &w : warnings) files << w.file, texts << w.text;
    const QString shown = warnings.isEmpty() ? QString() : QStringLiteral("\u26A0 ") + files.join(QStringLiteral(", "));
    gl::ui::setOutsideText(panel, shown, panel->contentsRect().width() - panel->indent());
    panel->setToolTip(gl::plainToolTip(gl::escapedForDisplay(texts.join(QLatin1Char('\n')))));
    panel->setStyleSheet(warnings.isEmpty() ? QString() : QStringLiteral("color: #b00000;"));
}

int TFRM_Main::GetFilesCount(const QString &Folder, const QString &WildCard) const
{
    return gl::devicelog::GetFilesCount(Folder, WildCard);
}

void TFRM_Main::dxCaricaLettureClick()
{
    caricaLettureDa([this] { return OpenPictureDialog1Execute(); });
}

void TFRM_Main::caricaLettureDa(const std::function<std::optional<QString>()> &choose)
{
    gl::ViewsSuspended suspended{cdsLog, cdsMinMax};
    const QString secondsBefore = statusPanelText(3);
    setStatusPanelText(2, QStringLiteral("Numero record: "));
    setStatusPanelText(3, QStringLiteral("Secondi: "));

    const std::optional<QString> chosen = choose();

    // A folder without log files (or one that cannot be listed) is refused
    // before anything is emptied: what is loaded stays, as after a cancelled
    // dialog.
    QString refused;
    const ImportResult *result = nullptr;
    if (chosen) {
        gl::cabinet::LoadOptions load;
        load.progress.begin = [this](int maximum) {
            cdsGrafico->empty();
            pageGrafici->reload();
            pageDati->ProgressBar->setVisible(true);
            pageDati->ProgressBar->setRange(0, maximum);
            pageDati->ProgressBar->setValue(0);
        };
        load.progress.advance = [this](int position) { pageDati->ProgressBar->setValue(position); };
        try {
            result = &gl::cabinet::loadCabinet(*cabinet, QFileInfo(*chosen).absolutePath(), load);
        } catch (const gl::UserError &e) {
            refused = e.text();
        }
    }
    if (result) {
        // Empty when no file was read to its end: an earlier folder's code would now be wrong.
        gl::ui::setOutsideText(pageDati->lbProductCodeLetto, cabinet->productCode().value_or(QString()),
                               kProductCodeMaxWidth);
        pageGrafici->setTitleLines({gl::ui::outsideText(pageDati->lbProductCodeLetto)});
        VisualizzaDatiVanoB(result->compartmentBSeen);
        pageDati->ProgressBar->setVisible(false);
    }

    const DateRange dates = tailDateRange(*cdsLog);
    pageGrafici->edDataA->setDate(gl::dt::toDate(dates.to));
    pageGrafici->edDataDa->setDate(gl::dt::toDate(dates.from));
    suspended.resume();
    if (result && cdsLog->recordCount() > 0) pageGrafici->chartLoadedRange(); // the loaded readings charted at once
    // After a cancelled dialog the labels keep describing the readings still loaded.
    if (result)
        for (const auto &[name, text] : counterLabelTexts(result->counters))
            if (auto *l = findChild<QLabel *>(name)) l->setText(text);
    setStatusPanelText(2, QStringLiteral("N. record: ") + QString::number(cdsLog->recordCount()));
    setStatusPanelText(3, result ? QStringLiteral("Sec: ") + QString::number(result->started.elapsed() / 1000)
                                 : secondsBefore);
    if (result) EvidenzaEpisodi->requestRefresh();
    if (result) svuotoMemErrori(); // it described a reading of the folder loaded before
    if (result) showImportWarnings(cabinet->warnings());
    if (!refused.isEmpty()) throw gl::UserError(refused);
    // The window shows what was loaded up to an error before the error is reported.
    if (result && !result->ok()) throw gl::UserError(result->error);
}
