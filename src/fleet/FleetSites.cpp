#include "FleetSites.h"

#include "SiteList.h"

namespace gl::fleet {

QHash<QString, QString> sitesByFolder(MemTable &cdsFTP)
{
    QHash<QString, QString> r;
    for (const remote::Site &s : remote::allSites(cdsFTP))
        if (!s.nome.isEmpty() && remote::siteNameProblem(s.nome).isEmpty() && !r.contains(s.nome))
            r.insert(s.nome, s.nome);
    return r;
}

} // namespace gl::fleet
