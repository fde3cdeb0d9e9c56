// glacelog-cli fetch: the SFTP download of "Import FTP", unattended.
#include "Command.h"
#include "Errors.h"
#include "RefSafety.h"
#include "RemoteName.h"
#include "SftpDownload.h"
#include "ShownText.h"
#include "SiteList.h"
#include "Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace gl::cli {
namespace {

// A site's name as printed: one line, whatever it holds.
QString shownName(const QString &nome) { return remote::escapedName(nome.toUtf8()); }

int runFetch(const QStringList &args)
{
    QString refdb = QStringLiteral("Glacelog.db");
    QStringList names;
    bool acceptNew = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--refdb") && i + 1 < args.size()) refdb = args[++i];
        else if (a == QLatin1String("--site") && i + 1 < args.size()) names << args[++i];
        else if (a == QLatin1String("--accept-new-host-keys")) acceptNew = true;
        else throw UsageError();
    }
    // Read only: the command never creates nor changes the reference database.
    if (!QFileInfo(refdb).isFile()) throw UserError(QStringLiteral("reference database not found: %1").arg(refdb));
    // The passwords in it are read here too: one others may read is said, and
    // made private when it is ours (its content stays as it is).
    QStringList notes;
    refdb::makeReferenceFilePrivate(refdb, notes);
    for (const QString &n : notes) err() << "glacelog-cli: warning: " << escapedForDisplay(n) << "\n";
    sql::Connection conn(QStringLiteral("SQLConnection"), sql::Connection::Mode::ReadOnly);
    conn.params() = {QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + refdb};
    auto cdsFTP = remote::makeFtpTable();
    {
        sql::TableReader tbFTP(conn, QStringLiteral("ftp"), QStringLiteral("ID"));
        remote::fillSiteTable(*cdsFTP, tbFTP);
    }
    std::vector<remote::Site> sites;
    int failed = 0;
    for (const remote::Site &s : remote::allSites(*cdsFTP))
        if (names.isEmpty() || names.contains(s.nome)) sites.push_back(s);
    for (const QString &n : names) {
        if (std::none_of(sites.begin(), sites.end(), [&](const remote::Site &s) { return s.nome == n; })) {
            err() << "no site named \"" << shownName(n) << "\" in " << refdb << "\n";
            ++failed;
        }
    }

    remote::SftpFetcher fetcher;
    fetcher.onUnknownHostKey = [&](const QString &host, int port, const QString &type, const QString &fp) {
        err() << (acceptNew ? "recording new host key of " : "unknown host key refused for ") << host << ":" << port
              << " " << type << " " << fp << (acceptNew ? "" : " (--accept-new-host-keys records it)") << "\n";
        err().flush();
        return acceptNew;
    };
    // One line per file, printed the moment the file has its name (so a
    // run stopped later still said it), and counted whether or not its
    // visit ended well: the totals say what arrived. A name holding a
    // newline or a tab must not split the line.
    int files = 0;
    qint64 bytes = 0;
    fetcher.onFetched = [&](const remote::FetchedFile &f) {
        out() << remote::escapedName(QFile::encodeName(QDir::toNativeSeparators(f.path))) << "\t" << f.bytes << "\n";
        out().flush();
        ++files;
        bytes += f.bytes;
    };
    const remote::Site *current = nullptr;
    int skipped = 0, missed = 0;
    fetcher.onSkipped = [&](const remote::SkippedFile &f) {
        err() << "site \"" << shownName(current ? current->nome : QString()) << "\": not fetched: " << f.name << ": "
              << f.reason << "\n";
        err().flush();
        ++skipped;
        if (f.missed) ++missed; // should have arrived: the run is not done
    };

    for (const remote::Site &s : sites) {
        current = &s;
        try {
            fetcher.visit(s);
        } catch (const remote::ConnectError &e) {
            err() << "site \"" << shownName(s.nome) << "\": " << e.text() << " (" << e.reason() << ")\n";
            ++failed;
        } catch (const std::exception &e) {
            // Unattended: one site's failure does not keep the others from being visited.
            err() << "site \"" << shownName(s.nome) << "\": " << errorText(e) << "\n";
            ++failed;
        }
        err().flush();
    }
    out() << "fetched " << files << " files, " << bytes << " bytes, from " << sites.size() << " sites; ";
    if (skipped) out() << skipped << " not fetched; ";
    out() << failed << " failed\n";
    return failed || missed ? 1 : 0;
}

const CliRegistrar reg({QStringLiteral("fetch"),
                        QStringLiteral("fetch [--refdb FILE] [--site NAME]... [--accept-new-host-keys]"), &runFetch});

} // namespace
} // namespace gl::cli
