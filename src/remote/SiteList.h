#pragma once
// The site list: the in-memory table cdsFTP that the site-choice dialog
// fills from the reference database's `ftp` table, and the plain values a
// visit needs (site parameters, port rule, remote root, site folder name).
#include "MemTable.h"

#include <QString>
#include <memory>
#include <vector>

namespace gl::sql {
class TableReader;
}

namespace gl::remote {

// cdsFTP: Scelta, Nome, Host, User, Password, Cartella, Porta, all text.
// Every field but Scelta keeps the whole value: a host name or password cut
// short would only make the login fail without saying why.
std::unique_ptr<MemTable> makeFtpTable(QObject *parent = nullptr);

// Empties `cdsFTP` and copies every row of the open reader over `ftp` (in
// its ID order) into it, unticked. The reader is (re)activated here, so the
// list reflects the table as it is now.
void fillSiteTable(MemTable &cdsFTP, sql::TableReader &tbFTP);

// One site as the download uses it.
struct Site {
    QString nome, host, user, password, cartella;
    int port = 21;
};

// `Porta` as carried in cdsFTP: empty or not a whole number gives 21.
int portFromText(const QString &porta);

// The site of the current row of cdsFTP.
Site siteFromCurrentRow(const MemTable &cdsFTP);

// Rows whose Scelta is exactly "S", from the first row on, in list order.
std::vector<Site> tickedSites(MemTable &cdsFTP);
// Every row, ticked or not, in list order (for the command line).
std::vector<Site> allSites(MemTable &cdsFTP);

// The remote folder with a trailing separator ("" gives "/").
QString GetRootDir(const QString &Cartella);

// Drops leading and trailing blanks and control characters, as the SSH
// client does with host name, user and password.
QString trimBlanksAndControls(const QString &s);

// Why a site's Nome cannot name its folder beside the executable (it would
// lead out of that folder, it is "." for the folder itself, it holds a
// control character, or it is a folder Qt loads plugins from, or qt.conf),
// or an empty text when it can. The empty name is the folder itself.
QString siteNameProblem(const QString &nome);

} // namespace gl::remote
