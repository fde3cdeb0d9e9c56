// Site choice and SFTP download.
#include "FMain.h"

#include "TestPage.h"

#include "Prompts.h"
#include "ShownText.h"
#include "SiteList.h"
#include "Translation.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>

namespace {

// The status-bar panel that shows a download's progress; the others,
// the keyboard state included, keep what they show.
constexpr int kDownloadPanel = 0;

} // namespace

void TFRM_Main::createSceltaFTP()
{
    if (FRM_SceltaFTP) return;
    ScSSHClient.onUnknownHostKey = [this](const QString &host, int port, const QString &keyType, const QString &fp) {
        return ScSSHClientServerKeyValidate(host, port, keyType, fp);
    };
    ScSSHClient.onListingCleared = [this] {
        if (pageTest->memfileScaricati) pageTest->memfileScaricati->clear();
    };
    ScSSHClient.onListEntry = [this](const QString &name) { ScSFTPClientDirectoryList(name); };
    sceltaFTPOwner_ = std::make_unique<TFRM_SceltaFTP>(SQLConnection);
    FRM_SceltaFTP = sceltaFTPOwner_.get();
    TraducoOggetti(FRM_SceltaFTP, LinguaTarget, LinguaAttuale);
}

bool TFRM_Main::ScSSHClientServerKeyValidate(const QString &host, int port, const QString &keyType,
                                             const QString &fingerprint)
{
    gl::OverrideCursor normal(Qt::ArrowCursor); // the user answers a question during a visit
    // The buttons speak the window's language; refusing is the default, as
    // trusting an unknown key is the step that needs the user's thought.
    const gl::refdb::TranslationQueries q{qryCercoTraduzioneItaliano, qryCercoTraduzione, qryCreoRigaTraduzione};
    const auto shown = [&](const QString &italiano) {
        try {
            const QString t = gl::refdb::TraduciStringa(q, italiano, LinguaTarget, QStringLiteral("IT"));
            return t.isEmpty() ? italiano : t;
        } catch (const std::exception &) {
            return italiano; // no dictionary: the program's own text
        }
    };
    return gl::prompts().questionDefaultNo(
        QStringLiteral("Il server %1 (porta %2) non è ancora conosciuto.\n"
                       "Chiave %3, impronta %4\n\n"
                       "Confermi che è il server del sito e vuoi registrarne la chiave?")
            .arg(host)
            .arg(port)
            .arg(keyType, fingerprint),
        shown(QStringLiteral("Sì")), shown(QStringLiteral("No")));
}

void TFRM_Main::ScSFTPClientDirectoryList(const QString &name)
{
    // A right-to-left override would show "evil<RLO>gpj.exe" as "evilexe.jpg".
    if (pageTest->memfileScaricati) pageTest->memfileScaricati->appendPlainText(gl::escapedForDisplay(name));
}

void TFRM_Main::dxBarImportFTPClick()
{
    if (refusedWhileBusy()) return;
    if (!FRM_SceltaFTP) createSceltaFTP(); // start-up ended before it got there
    // "Continua" goes on; "Annulla", Escape and the close box end the command.
    if (!gl::prompts().dialog(*FRM_SceltaFTP, FRM_SceltaFTP->objectName())) return;
    ftpRun_ = {};
    for (const gl::remote::Site &s : gl::remote::tickedSites(*FRM_SceltaFTP->cdsFTP))
        ScaricoFileFTP(s.host, s.user, s.password, s.cartella, s.port, s.nome);
    // New files in the site folders: the fleet's rows of those cabinets are stale.
    refreshFlotta();
    // "Scarico Finito" only when everything went well; otherwise what was done.
    if (ftpRun_.failedSites == 0 && ftpRun_.skippedFiles == 0) {
        gl::prompts().message(QStringLiteral("Scarico Finito"));
        return;
    }
    QString summary =
        QStringLiteral("Scarico terminato con errori.\nSiti visitati: %1\nFile scaricati: %2\nSiti non riusciti: %3")
            .arg(ftpRun_.sites)
            .arg(ftpRun_.files)
            .arg(ftpRun_.failedSites);
    if (ftpRun_.skippedFiles)
        summary +=
            QStringLiteral("\nFile non scaricati: %1 (motivi nell'elenco della pagina Test)").arg(ftpRun_.skippedFiles);
    gl::prompts().message(summary);
}

void TFRM_Main::ScaricoFileFTP(const QString &host, const QString &user, const QString &password,
                               const QString &cartella, int Porta, const QString &Nome)
{
    gl::remote::Site site{Nome, host, user, password, cartella, Porta};
    ++ftpRun_.sites;
    try {
        gl::WaitCursor wait;
        // Files and bytes in one status-bar panel, painted while the download
        // runs; user input stays queued, as the command blocks the window.
        QLabel *panel = StatusBar->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(kDownloadPanel));
        QElapsedTimer painted;
        painted.start();
        const QLocale loc;
        ScSSHClient.onProgress = [&](const gl::remote::Progress &p) {
            if (painted.elapsed() < 150) return;
            painted.restart();
            setStatusPanelText(kDownloadPanel, QStringLiteral("%1: %2 file, %3 KB")
                                                   .arg(p.site)
                                                   .arg(p.filesFetched)
                                                   .arg(loc.toString(p.bytesFetched / 1024)));
            if (panel)
                panel->setToolTip(
                    gl::plainToolTip(gl::escapedForDisplay(QStringLiteral("%1: %2 file scaricati, %3 KB - %4 %5 KB")
                                                               .arg(p.site)
                                                               .arg(p.filesFetched)
                                                               .arg(loc.toString(p.bytesFetched / 1024))
                                                               .arg(p.file, loc.toString(p.fileBytes / 1024)))));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        // Names not fetched are noted below the listing, after the empty
        // line that ends it.
        bool noted = false;
        ScSSHClient.onSkipped = [&](const gl::remote::SkippedFile &f) {
            ++ftpRun_.skippedFiles;
            if (!pageTest->memfileScaricati) return;
            if (!noted) pageTest->memfileScaricati->appendPlainText(QString());
            noted = true;
            pageTest->memfileScaricati->appendPlainText(
                gl::escapedForDisplay(QStringLiteral("Non scaricato: %1 (%2)").arg(f.name, f.reason)));
        };
        // Called from the thread that names the file; read only once the visit is over.
        ScSSHClient.onFetched = [&](const gl::remote::FetchedFile &) { ++ftpRun_.files; };
        struct ClearStatus {
            TFRM_Main *w;
            QLabel *panel;
            ~ClearStatus()
            {
                w->setStatusPanelText(kDownloadPanel, QString());
                if (panel) panel->setToolTip(QString());
                w->ScSSHClient.onProgress = nullptr;
                w->ScSSHClient.onSkipped = nullptr;
                w->ScSSHClient.onFetched = nullptr;
            }
        } clear{this, panel};
        ScSSHClient.visit(site);
    } catch (const gl::remote::ConnectError &e) {
        // The message names the host as the site list carries it, and why;
        // the command goes on with the next ticked site.
        ++ftpRun_.failedSites;
        gl::prompts().message(e.text() + QLatin1Char('\n') + e.reason());
    } catch (const gl::remote::SiteRefused &e) {
        ++ftpRun_.failedSites;
        gl::prompts().message(e.text());
    }
}
