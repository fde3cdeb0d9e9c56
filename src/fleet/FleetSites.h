#pragma once
// Which SFTP site a cabinet folder belongs to: "Import FTP" fetches each
// site into a folder named after the site, so the folder's name is the site's.
#include "MemTable.h"

#include <QHash>
#include <QString>

namespace gl::fleet {

// Site names by the name of the folder they are fetched into, from a filled
// cdsFTP (remote::fillSiteTable).
QHash<QString, QString> sitesByFolder(MemTable &cdsFTP);

} // namespace gl::fleet
