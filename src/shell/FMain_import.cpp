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
#include "WindowWork.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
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

std::unique_ptr<gl::cabinet::PreparedLoad> TFRM_Main::loadApart(const QString &folder)
{
    QProgressBar *bar = pageDati->ProgressBar;
    std::unique_ptr<gl::cabinet::PreparedLoad> prepared;
    const gl::shell::BusyFlag busy(loading_);
    const bool finished = gl::shell::runApart(
        {bar, pageDati->btnAnnullaCaricamento, true}, // the "Episodi" page's controls refuse input meanwhile
        [this](QObject *o, QEvent *e) { return refusesInputWhileLoading(o, e); },
        [&](const gl::WorkProgress &progress) {
            gl::cabinet::LoadOptions load;
            load.progress.begin = [&progress](int maximum) { progress.maximum(maximum); };
            load.progress.advance = [this, &progress](int position) {
                progress.position(position);
                if (importStepHook_) importStepHook_(position);
            };
            load.progress.stopRequested = [&progress] { return progress.stopped(); };
            prepared = gl::cabinet::prepareLoad(folder, load);
            return !prepared->result.stopped;
        });
    if (!finished) {
        bar->hide(); // as it was before: nothing of the folder is shown
        return nullptr;
    }
    return prepared;
}

bool TFRM_Main::refusesInputWhileLoading(QObject *o, QEvent *e)
{
    if (!loading_ || !o->isWidgetType()) return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        break;
    default:
        return false;
    }
    auto *w = static_cast<QWidget *>(o);
    if (w != EvidenzaEpisodi && !EvidenzaEpisodi->isAncestorOf(w)) return false;
    refusedWhileBusy();
    return true;
}

void TFRM_Main::caricaLettureDa(const std::function<std::optional<QString>()> &choose)
{
    if (refusedWhileBusy()) return;
    const QString secondsBefore = statusPanelText(3);
    setStatusPanelText(2, QStringLiteral("Numero record: "));
    setStatusPanelText(3, QStringLiteral("Secondi: "));

    const std::optional<QString> chosen = choose();

    // A folder without log files (or one that cannot be listed) is refused
    // before anything is emptied: what is loaded stays, as after a cancelled
    // dialog. So does an import the user cancelled: the folder is read into
    // tables apart, which become the cabinet's only once read to their end.
    QString refused;
    std::unique_ptr<gl::cabinet::PreparedLoad> prepared;
    if (chosen) {
        try {
            prepared = loadApart(QFileInfo(*chosen).absolutePath());
        } catch (const gl::UserError &e) {
            refused = e.text();
        }
    }
    gl::ViewsSuspended suspended{cdsLog, cdsMinMax};
    const ImportResult *result = nullptr;
    if (prepared) {
        cdsGrafico->empty();
        pageGrafici->reload();
        result = &gl::cabinet::installLoad(*cabinet, *prepared);
        prepared.reset(); // the rows loaded before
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
