// The page "Flotta": the window gives it the root (the folder "Import FTP"
// fetches the sites into), the sites' names and the cache, runs it after a
// download, and loads the cabinet of a double-clicked row.
#include "FMain.h"

#include "DatiPage.h"

#include "FileListing.h"
#include "FleetPage.h"
#include "FleetSites.h"
#include "Prompts.h"
#include "SiteList.h"

#include <QDir>
#include <QVBoxLayout>

void TFRM_Main::buildPageFlotta()
{
    auto *v = new QVBoxLayout(pageFlotta);
    v->setContentsMargins(0, 0, 0, 0);
    FlottaArmadi = new gl::fleet::FleetPage(pageFlotta);
    v->addWidget(FlottaArmadi);
    FlottaArmadi->setRoot(ScSSHClient.sitesRoot());
    FlottaArmadi->setCache(std::make_shared<gl::fleet::FleetCache>());
    connect(FlottaArmadi, &gl::fleet::FleetPage::cabinetActivated, this,
            [this](const QString &folder) { gl::guarded([&] { gridFlottaDblClick(folder); }); });
    // The first showing of the page sums the fleet up; later ones keep what it shows.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (PageControl1->currentWidget() == pageFlotta && !FlottaArmadi->hasRun()) refreshFlotta();
    });
}

void TFRM_Main::refreshFlotta()
{
    QHash<QString, QString> sites;
    try {
        auto cdsFTP = gl::remote::makeFtpTable();
        gl::sql::TableReader tbFTP(SQLConnection, QStringLiteral("ftp"), QStringLiteral("ID"));
        gl::remote::fillSiteTable(*cdsFTP, tbFTP);
        sites = gl::fleet::sitesByFolder(*cdsFTP);
    } catch (const std::exception &) {
        // Without the site list the rows simply name no site.
    }
    FlottaArmadi->setSites(std::move(sites));
    FlottaArmadi->refresh();
}

void TFRM_Main::gridFlottaDblClick(const QString &folder)
{
    if (refusedWhileBusy()) return;
    // Any one log file of the folder stands for it, as the open dialog's answer would.
    const QStringList files = gl::devicelog::listLogFiles(folder);
    const QString chosen = QDir(folder).filePath(files.isEmpty() ? QStringLiteral("logdb.db") : files.first());
    PageControl1->setCurrentWidget(pageDati);
    caricaLettureDa([&] { return std::optional<QString>(chosen); });
}
