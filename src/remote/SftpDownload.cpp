#include "SftpDownload.h"

#include "Watchdog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <csignal>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <vector>

namespace gl::remote {

namespace {

// Reads are pipelined: this many requests of this size are in flight at once,
// so a file arrives at the speed of the link rather than one round trip per
// chunk. 16 x 64 KiB stays inside libssh's channel window.
constexpr uint32_t kChunk = 64 * 1024;
constexpr size_t kDepth = 16;

QByteArray utf8(const QString &s) { return s.toUtf8(); }

QString sshError(ssh_session s) { return QString::fromUtf8(ssh_get_error(s)); }

QString sftpCodeText(int code)
{
    switch (code) {
    case SSH_FX_EOF: return QStringLiteral("fine del file");
    case SSH_FX_NO_SUCH_FILE: return QStringLiteral("file o cartella inesistente");
    case SSH_FX_PERMISSION_DENIED: return QStringLiteral("permesso negato");
    case SSH_FX_FAILURE: return QStringLiteral("operazione non riuscita");
    case SSH_FX_BAD_MESSAGE: return QStringLiteral("messaggio non valido");
    case SSH_FX_NO_CONNECTION:
    case SSH_FX_CONNECTION_LOST: return QStringLiteral("connessione persa");
    case SSH_FX_OP_UNSUPPORTED: return QStringLiteral("operazione non supportata");
    default: return {};
    }
}

// A broken connection must come back as an error from the failing call, not
// kill the program when libssh next writes to the dead socket.
void ignoreSigpipe()
{
    static const bool once = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)once;
}

} // namespace

struct SftpFetcher::Session {
    ssh_session ssh = nullptr;
    sftp_session sftp = nullptr;
    bool connected = false;
    Watchdog watchdog;

    void close()
    {
        // Closing the channel waits on the server too: still watched. The
        // watch ends before the descriptor is closed, so its number cannot be
        // reused under it.
        watchdog.kick();
        if (sftp) sftp_free(sftp);
        sftp = nullptr;
        watchdog.disarm();
        if (ssh) {
            if (connected) ssh_disconnect(ssh);
            ssh_free(ssh);
        }
        ssh = nullptr;
        connected = false;
    }
    ~Session() { close(); }
};

QString defaultKnownHostsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Glacelog/known_hosts");
}

SftpFetcher::SftpFetcher() : s_(std::make_unique<Session>()) { ignoreSigpipe(); }
SftpFetcher::~SftpFetcher() = default;

QString SftpFetcher::sitesRoot() const
{
    return sitesRoot_.isEmpty() ? QCoreApplication::applicationDirPath() : sitesRoot_;
}

QString SftpFetcher::knownHostsFile() const { return knownHosts_.isEmpty() ? defaultKnownHostsFile() : knownHosts_; }

bool SftpFetcher::connected() const { return s_->connected; }
void SftpFetcher::disconnect() { s_->close(); }

void SftpFetcher::failSftp(const QString &what)
{
    if (s_->watchdog.fired())
        throw UserError(QStringLiteral("%1: il server non risponde da %2 secondi").arg(what).arg(timeouts_.idleSeconds));
    QString why = s_->sftp ? sftpCodeText(sftp_get_error(s_->sftp)) : QString();
    if (why.isEmpty()) why = sshError(s_->ssh);
    throw UserError(QStringLiteral("%1: %2").arg(what, why));
}

void SftpFetcher::connectTo(const Site &site)
{
    const QString host = trimBlanksAndControls(site.host);
    if (site.port <= 0 || site.port > 65535)
        throw ConnectError(site.host, QStringLiteral("porta %1 non valida").arg(site.port));
    Session &s = *s_;
    s.ssh = ssh_new();
    if (!s.ssh) throw ConnectError(site.host, QStringLiteral("memoria insufficiente"));
    const QByteArray h = utf8(host), u = utf8(trimBlanksAndControls(site.user)),
                     kh = utf8(QDir::toNativeSeparators(knownHostsFile()));
    unsigned int port = unsigned(site.port);
    long timeout = timeouts_.connectSeconds;
    bool processConfig = false;
    // The user's own ssh set-up (config, system-wide known hosts) plays no part:
    // the program trusts only the keys recorded in its own store.
    if (ssh_options_set(s.ssh, SSH_OPTIONS_HOST, h.constData()) < 0 ||
        ssh_options_set(s.ssh, SSH_OPTIONS_PORT, &port) < 0 || ssh_options_set(s.ssh, SSH_OPTIONS_USER, u.constData()) < 0 ||
        ssh_options_set(s.ssh, SSH_OPTIONS_TIMEOUT, &timeout) < 0 ||
        ssh_options_set(s.ssh, SSH_OPTIONS_PROCESS_CONFIG, &processConfig) < 0 ||
        ssh_options_set(s.ssh, SSH_OPTIONS_KNOWNHOSTS, kh.constData()) < 0 ||
        ssh_options_set(s.ssh, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null") < 0)
        throw ConnectError(site.host, sshError(s.ssh));
    if (ssh_connect(s.ssh) != SSH_OK) throw ConnectError(site.host, sshError(s.ssh));
    s.connected = true;
}

void SftpFetcher::checkHostKey(const Site &site)
{
    Session &s = *s_;
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(s.ssh, &key) != SSH_OK) throw ConnectError(site.host, sshError(s.ssh));
    unsigned char *hash = nullptr;
    size_t hlen = 0;
    const int hrc = ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hlen);
    const QString keyType = QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key)));
    ssh_key_free(key);
    if (hrc != SSH_OK) throw ConnectError(site.host, sshError(s.ssh));
    char *fp = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hlen);
    ssh_clean_pubkey_hash(&hash);
    const QString fingerprint = QString::fromLatin1(fp ? fp : "");
    ssh_string_free_char(fp);

    switch (ssh_session_is_known_server(s.ssh)) {
    case SSH_KNOWN_HOSTS_OK: return;
    case SSH_KNOWN_HOSTS_CHANGED:
    // Another key type than the one recorded is as suspect as another key.
    case SSH_KNOWN_HOSTS_OTHER:
        throw ConnectError(site.host,
                           QStringLiteral("la chiave del server (%1 %2) non è quella registrata in %3")
                               .arg(keyType, fingerprint, QDir::toNativeSeparators(knownHostsFile())));
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN: {
        const bool accepted =
            onUnknownHostKey && onUnknownHostKey(trimBlanksAndControls(site.host), site.port, keyType, fingerprint);
        if (!accepted)
            throw ConnectError(site.host, QStringLiteral("chiave del server (%1 %2) non accettata").arg(keyType, fingerprint));
        QDir().mkpath(QFileInfo(knownHostsFile()).absolutePath());
        if (ssh_session_update_known_hosts(s.ssh) != SSH_OK)
            throw ConnectError(site.host, QStringLiteral("impossibile registrare la chiave in %1: %2")
                                              .arg(QDir::toNativeSeparators(knownHostsFile()), sshError(s.ssh)));
        return;
    }
    case SSH_KNOWN_HOSTS_ERROR:
    default: throw ConnectError(site.host, sshError(s.ssh));
    }
}

void SftpFetcher::login(const Site &site)
{
    Session &s = *s_;
    const QByteArray pw = utf8(trimBlanksAndControls(site.password));
    int rc = ssh_userauth_none(s.ssh, nullptr); // needed before the list of methods
    if (rc == SSH_AUTH_SUCCESS) return;
    const int methods = rc == SSH_AUTH_DENIED || rc == SSH_AUTH_PARTIAL ? ssh_userauth_list(s.ssh, nullptr) : 0;
    if (methods & SSH_AUTH_METHOD_PASSWORD) rc = ssh_userauth_password(s.ssh, nullptr, pw.constData());
    // Some servers take the password only as the single answer of a
    // keyboard-interactive exchange.
    if (rc != SSH_AUTH_SUCCESS && rc != SSH_AUTH_AGAIN && rc != SSH_AUTH_ERROR && (methods & SSH_AUTH_METHOD_INTERACTIVE)) {
        rc = ssh_userauth_kbdint(s.ssh, nullptr, nullptr);
        for (int round = 0; rc == SSH_AUTH_INFO && round < 8; ++round) {
            const int n = ssh_userauth_kbdint_getnprompts(s.ssh);
            for (int i = 0; i < n; ++i) ssh_userauth_kbdint_setanswer(s.ssh, unsigned(i), pw.constData());
            rc = ssh_userauth_kbdint(s.ssh, nullptr, nullptr);
        }
    }
    if (rc == SSH_AUTH_SUCCESS) return;
    if (rc == SSH_AUTH_AGAIN || s.watchdog.fired())
        throw ConnectError(site.host, QStringLiteral("nessuna risposta al login"));
    if (rc == SSH_AUTH_ERROR) throw ConnectError(site.host, sshError(s.ssh));
    throw ConnectError(site.host, QStringLiteral("utente o password non accettati"));
}

std::vector<SftpFetcher::Entry> SftpFetcher::readListing(const Site &site)
{
    Session &s = *s_;
    sftp_dir dir = sftp_opendir(s.sftp, utf8(site.cartella).constData());
    if (!dir) failSftp(QStringLiteral("Cartella remota \"%1\"").arg(site.cartella));
    s.watchdog.kick();
    if (onListingCleared) onListingCleared();
    std::vector<Entry> out;
    bool failed = false;
    for (;;) {
        sftp_attributes a = sftp_readdir(s.sftp, dir);
        s.watchdog.kick();
        if (!a) {
            failed = !sftp_dir_eof(dir);
            break;
        }
        const QString name = QString::fromUtf8(a->name ? a->name : "");
        const bool isDir = a->type == SSH_FILEXFER_TYPE_DIRECTORY;
        sftp_attributes_free(a);
        if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
        out.push_back({name, isDir});
        if (onListEntry) onListEntry(name);
    }
    // The handle is closed whatever happened; a read error is the one reported.
    const int closeRc = sftp_closedir(dir);
    if (failed) failSftp(QStringLiteral("Lettura della cartella remota \"%1\"").arg(site.cartella));
    if (closeRc != 0) failSftp(QStringLiteral("Chiusura della cartella remota \"%1\"").arg(site.cartella));
    return out;
}

FetchedFile SftpFetcher::download(const QString &remote, const QString &local, Progress &progress)
{
    Session &s = *s_;
    sftp_file f = sftp_open(s.sftp, utf8(remote).constData(), O_RDONLY, 0);
    if (!f) failSftp(QStringLiteral("Apertura del file remoto \"%1\"").arg(remote));
    s.watchdog.kick();
    struct FileCloser {
        sftp_file f;
        ~FileCloser() { if (f) sftp_close(f); }
    } closer{f};

    uint64_t size = 0;
    progress.fileSize = -1;
    if (sftp_attributes a = sftp_fstat(f)) {
        if (a->flags & SSH_FILEXFER_ATTR_SIZE) {
            size = a->size;
            progress.fileSize = qint64(size);
        }
        sftp_attributes_free(a);
    } else if (s.watchdog.fired()) {
        failSftp(QStringLiteral("Lettura del file remoto \"%1\"").arg(remote));
    }
    s.watchdog.kick();

    // The file arrives under a temporary name beside its final place and is
    // renamed only once whole: an interrupted transfer leaves nothing that the
    // next run would take for a fetched file.
    const QFileInfo li(local);
    QTemporaryFile tmp(li.absolutePath() + QStringLiteral("/.glacelog-XXXXXX.part"));
    tmp.setAutoRemove(true);
    if (!tmp.open())
        throw UserError(QStringLiteral("Impossibile scrivere il file \"%1\": %2")
                            .arg(QDir::toNativeSeparators(local), tmp.errorString()));

    std::vector<char> buf(kChunk);
    qint64 got = 0;
    const auto store = [&](qint64 n) {
        if (tmp.write(buf.data(), n) != n)
            throw UserError(QStringLiteral("Impossibile scrivere il file \"%1\": %2")
                                .arg(QDir::toNativeSeparators(local), tmp.errorString()));
        got += n;
        progress.fileBytes = got;
        progress.bytesFetched += n;
        if (onProgress) onProgress(progress);
    };
    const QString readWhat = QStringLiteral("Lettura del file remoto \"%1\"").arg(remote);
    // Reads the rest of [pos, end) one request at a time; false at the end of the file.
    const auto readSync = [&](uint64_t pos, uint64_t end) {
        while (pos < end) {
            if (sftp_seek64(f, pos) < 0) failSftp(readWhat);
            const ssize_t n = sftp_read(f, buf.data(), size_t(std::min<uint64_t>(kChunk, end - pos)));
            s.watchdog.kick();
            if (n < 0) failSftp(readWhat);
            if (n == 0) return false;
            store(n);
            pos += uint64_t(n);
        }
        return true;
    };

    struct Request {
        int id;
        uint64_t offset;
        uint32_t len;
    };
    std::deque<Request> inFlight;
    uint64_t next = 0;
    bool probeSent = false; // one request past the reported size finds the end
    bool atEnd = false;
    const auto issue = [&] {
        while (!probeSent && inFlight.size() < kDepth) {
            const uint32_t len = next < size ? uint32_t(std::min<uint64_t>(kChunk, size - next)) : kChunk;
            if (sftp_seek64(f, next) < 0) failSftp(readWhat);
            const int id = sftp_async_read_begin(f, len);
            if (id < 0) failSftp(readWhat);
            inFlight.push_back({id, next, len});
            probeSent = next >= size;
            next += len;
        }
    };
    issue();
    uint64_t pos = 0;
    while (!inFlight.empty() && !atEnd) {
        const Request r = inFlight.front();
        inFlight.pop_front();
        const int n = sftp_async_read(f, buf.data(), r.len, uint32_t(r.id));
        s.watchdog.kick();
        if (n < 0) failSftp(readWhat);
        if (n == 0) {
            atEnd = true;
            break;
        }
        store(n);
        pos = r.offset + uint64_t(n);
        // A short answer before the end: fetch the missing part before going on.
        if (uint32_t(n) < r.len && !readSync(pos, r.offset + r.len)) {
            atEnd = true;
            break;
        }
        pos = r.offset + r.len;
        issue();
    }
    // The file grew since it was opened: read on until the server says it ended.
    if (!atEnd) readSync(pos, UINT64_MAX);
    if (!tmp.flush())
        throw UserError(QStringLiteral("Impossibile scrivere il file \"%1\": %2")
                            .arg(QDir::toNativeSeparators(local), tmp.errorString()));
    tmp.close();
    closer.f = nullptr;
    if (sftp_close(f) != SSH_NO_ERROR) failSftp(readWhat);
    s.watchdog.kick();

    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(tmp.fileName().toStdString()),
                            std::filesystem::path(local.toStdString()), ec);
    if (ec)
        throw UserError(QStringLiteral("Impossibile scrivere il file \"%1\": %2")
                            .arg(QDir::toNativeSeparators(local), QString::fromStdString(ec.message())));
    tmp.setAutoRemove(false);
    return {li.fileName(), local, got};
}

SiteResult SftpFetcher::visit(const Site &site)
{
    const QString problem = siteNameProblem(site.nome);
    if (!problem.isEmpty()) throw SiteRefused(problem);

    // An earlier visit that ended in an error left its connection open.
    if (connected() || s_->ssh) disconnect();
    Session &s = *s_;
    connectTo(site);
    checkHostKey(site);
    // From here on every blocking call is watched.
    s.watchdog.arm(ssh_get_fd(s.ssh), std::max(timeouts_.idleSeconds, 1));
    login(site);

    s.sftp = sftp_new(s.ssh);
    if (!s.sftp) failSftp(QStringLiteral("Apertura del canale SFTP"));
    if (sftp_init(s.sftp) != SSH_OK) failSftp(QStringLiteral("Apertura del canale SFTP"));
    s.watchdog.kick();

    SiteResult result;
    const std::vector<Entry> entries = readListing(site);
    for (const Entry &e : entries) result.listing << e.name;

    const QString siteDir = site.nome.isEmpty() ? sitesRoot() : QDir(sitesRoot()).filePath(site.nome);
    const QString root = GetRootDir(site.cartella);
    Progress progress;
    progress.site = site.nome;
    for (const Entry &e : entries) {
        if (e.name.isEmpty()) break; // the end of the listing
        // One level only: a site folder whose parent is missing is not made,
        // and the first download into it reports the failure.
        if (!QFileInfo::exists(siteDir) && QDir().mkdir(siteDir)) result.siteFolderCreated = true;
        if (e.name.contains(QLatin1Char('/')) || e.name.contains(QLatin1Char('\\'))) continue;
        // A sub-folder is listed but cannot be fetched as a file.
        if (e.isDir) continue;
        const QString local = QDir(siteDir).filePath(e.name);
        if (QFileInfo::exists(local)) continue;
        progress.file = e.name;
        progress.fileBytes = 0;
        FetchedFile ff = download(root + e.name, local, progress);
        ++progress.filesFetched;
        result.bytes += ff.bytes;
        if (onFetched) onFetched(ff);
        result.fetched.push_back(std::move(ff));
    }
    disconnect();
    return result;
}

} // namespace gl::remote
