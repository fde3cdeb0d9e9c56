// Site choice and SFTP download.
#include "FMain.h"

#include "Prompts.h"
#include "SiteList.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QStatusBar>

void TFRM_Main::createSceltaFTP()
{
    if (FRM_SceltaFTP) return;
    ScSSHClient.onUnknownHostKey = [this](const QString &host, int port, const QString &keyType, const QString &fp) {
        return ScSSHClientServerKeyValidate(host, port, keyType, fp);
    };
    ScSSHClient.onListingCleared = [this] {
        if (memfileScaricati) memfileScaricati->clear();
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
    return gl::prompts().question(
        QStringLiteral("Il server %1 (porta %2) non è ancora conosciuto.\n"
                       "Chiave %3, impronta %4\n\n"
                       "Confermi che è il server del sito e vuoi registrarne la chiave?")
            .arg(host)
            .arg(port)
            .arg(keyType, fingerprint));
}

void TFRM_Main::ScSFTPClientDirectoryList(const QString &name)
{
    if (memfileScaricati) memfileScaricati->appendPlainText(name);
}

void TFRM_Main::dxBarImportFTPClick()
{
    if (!FRM_SceltaFTP) createSceltaFTP(); // start-up ended before it got there
    FRM_SceltaFTP->exec(); // "Continua" or the close box: go on either way
    for (const gl::remote::Site &s : gl::remote::tickedSites(*FRM_SceltaFTP->cdsFTP))
        ScaricoFileFTP(s.host, s.user, s.password, s.cartella, s.port, s.nome);
    gl::prompts().message(QStringLiteral("Scarico Finito"));
}

void TFRM_Main::ScaricoFileFTP(const QString &host, const QString &user, const QString &password,
                               const QString &cartella, int Porta, const QString &Nome)
{
    gl::remote::Site site{Nome, host, user, password, cartella, Porta};
    try {
        gl::WaitCursor wait;
        // Files and bytes in the status bar, painted while the download runs;
        // user input stays queued, as the command blocks the window.
        QElapsedTimer painted;
        painted.start();
        const QLocale loc;
        ScSSHClient.onProgress = [&](const gl::remote::Progress &p) {
            if (painted.elapsed() < 150) return;
            painted.restart();
            StatusBar->showMessage(QStringLiteral("%1: %2 file scaricati, %3 KB - %4 %5 KB")
                                       .arg(p.site)
                                       .arg(p.filesFetched)
                                       .arg(loc.toString(p.bytesFetched / 1024))
                                       .arg(p.file, loc.toString(p.fileBytes / 1024)));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        struct ClearStatus {
            QStatusBar *bar;
            gl::remote::SftpFetcher &f;
            ~ClearStatus()
            {
                bar->clearMessage();
                f.onProgress = nullptr;
            }
        } clear{StatusBar, ScSSHClient};
        ScSSHClient.visit(site);
    } catch (const gl::remote::ConnectError &e) {
        // The message names the host as the site list carries it; the
        // command goes on with the next ticked site.
        gl::prompts().message(e.text());
    } catch (const gl::remote::SiteRefused &e) {
        gl::prompts().message(e.text());
    }
}
