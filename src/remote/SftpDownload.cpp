#include "SftpDownload.h"

#include "FlushQueue.h"
#include "PartFile.h"
#include "RemoteName.h"
#include "Watchdog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <csignal>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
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
    case SSH_FX_EOF:
        return QStringLiteral("fine del file");
    case SSH_FX_NO_SUCH_FILE:
        return QStringLiteral("file o cartella inesistente");
    case SSH_FX_PERMISSION_DENIED:
        return QStringLiteral("permesso negato");
    case SSH_FX_FAILURE:
        return QStringLiteral("operazione non riuscita");
    case SSH_FX_BAD_MESSAGE:
        return QStringLiteral("messaggio non valido");
    case SSH_FX_NO_CONNECTION:
    case SSH_FX_CONNECTION_LOST:
        return QStringLiteral("connessione persa");
    case SSH_FX_OP_UNSUPPORTED:
        return QStringLiteral("operazione non supportata");
    default:
        return {};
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

// One entry cannot be fetched, for a reason of its own: it is reported and
// the visit goes on with the next.
class FileSkipped : public UserError {
public:
    using UserError::UserError;
};

// "4 GiB", "500 MB": the limits as a user reads them.
QString dataSize(qint64 bytes)
{
    const bool binary = bytes % 1024 == 0;
    return QLocale::c().formattedDataSize(bytes, 0, binary ? QLocale::DataSizeIecFormat : QLocale::DataSizeSIFormat);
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
        throw UserError(
            QStringLiteral("%1: il server non risponde da %2 secondi").arg(what).arg(timeouts_.idleSeconds));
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
    // Small requests (a read, a close) leave at once instead of waiting on
    // the TCP stack to gather more: that wait dominated the time per file.
    int noDelay = 1;
    // The user's own ssh set-up (config, system-wide known hosts) plays no part:
    // the program trusts only the keys recorded in its own store.
    if (ssh_options_set(s.ssh, SSH_OPTIONS_HOST, h.constData()) < 0 ||
        ssh_options_set(s.ssh, SSH_OPTIONS_PORT, &port) < 0 ||
        ssh_options_set(s.ssh, SSH_OPTIONS_USER, u.constData()) < 0 ||
        ssh_options_set(s.ssh, SSH_OPTIONS_TIMEOUT, &timeout) < 0 ||
        ssh_options_set(s.ssh, SSH_OPTIONS_NODELAY, &noDelay) < 0 ||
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
    case SSH_KNOWN_HOSTS_OK:
        return;
    case SSH_KNOWN_HOSTS_CHANGED:
    // Another key type than the one recorded is as suspect as another key.
    case SSH_KNOWN_HOSTS_OTHER:
        throw ConnectError(site.host, QStringLiteral("la chiave del server (%1 %2) non è quella registrata in %3")
                                          .arg(keyType, fingerprint, QDir::toNativeSeparators(knownHostsFile())));
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN: {
        const bool accepted =
            onUnknownHostKey && onUnknownHostKey(trimBlanksAndControls(site.host), site.port, keyType, fingerprint);
        if (!accepted)
            throw ConnectError(site.host,
                               QStringLiteral("chiave del server (%1 %2) non accettata").arg(keyType, fingerprint));
        QDir().mkpath(QFileInfo(knownHostsFile()).absolutePath());
        if (ssh_session_update_known_hosts(s.ssh) != SSH_OK)
            throw ConnectError(site.host, QStringLiteral("impossibile registrare la chiave in %1: %2")
                                              .arg(QDir::toNativeSeparators(knownHostsFile()), sshError(s.ssh)));
        return;
    }
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        throw ConnectError(site.host, sshError(s.ssh));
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
    if (rc != SSH_AUTH_SUCCESS && rc != SSH_AUTH_AGAIN && rc != SSH_AUTH_ERROR &&
        (methods & SSH_AUTH_METHOD_INTERACTIVE)) {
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
        // The name stays as the bytes the server sent: decoding it and
        // encoding it again could ask for another file than the one listed.
        Entry e{QByteArray(a->name ? a->name : ""), {}, a->type, -1};
        if (e.type == SSH_FILEXFER_TYPE_REGULAR && (a->flags & SSH_FILEXFER_ATTR_SIZE)) e.size = qint64(a->size);
        sftp_attributes_free(a);
        if (e.raw == "." || e.raw == "..") continue;
        e.name = escapedName(e.raw);
        if (onListEntry) onListEntry(e.name);
        out.push_back(std::move(e));
    }
    // The handle is closed whatever happened; a read error is the one reported.
    const int closeRc = sftp_closedir(dir);
    if (failed) failSftp(QStringLiteral("Lettura della cartella remota \"%1\"").arg(site.cartella));
    if (closeRc != 0) failSftp(QStringLiteral("Chiusura della cartella remota \"%1\"").arg(site.cartella));
    return out;
}

// The listed type of an entry, with a link (or an entry whose type the server
// did not say) followed to what it points at: a link to a folder is passed
// over like a folder. A broken link is skipped.
int SftpFetcher::resolvedType(const QByteArray &remote, const Entry &e)
{
    if (e.type == SSH_FILEXFER_TYPE_REGULAR || e.type == SSH_FILEXFER_TYPE_DIRECTORY) return e.type;
    Session &s = *s_;
    sftp_attributes a = sftp_stat(s.sftp, remote.constData());
    s.watchdog.kick();
    if (!a) {
        const int code = sftp_get_error(s.sftp);
        if (!s.watchdog.fired() && (code == SSH_FX_NO_SUCH_FILE || code == SSH_FX_PERMISSION_DENIED))
            throw FileSkipped(e.type == SSH_FILEXFER_TYPE_SYMLINK
                                  ? QStringLiteral("collegamento a un file inesistente o non accessibile")
                                  : sftpCodeText(code));
        failSftp(QStringLiteral("Lettura del file remoto \"%1\"").arg(escapedName(remote)));
    }
    int type = a->type;
    // Without a type in the answer, the permission bits still tell.
    if (type == SSH_FILEXFER_TYPE_UNKNOWN && (a->flags & SSH_FILEXFER_ATTR_PERMISSIONS)) {
        if ((a->permissions & S_IFMT) == S_IFREG) type = SSH_FILEXFER_TYPE_REGULAR;
        if ((a->permissions & S_IFMT) == S_IFDIR) type = SSH_FILEXFER_TYPE_DIRECTORY;
    }
    sftp_attributes_free(a);
    if (type == SSH_FILEXFER_TYPE_REGULAR || type == SSH_FILEXFER_TYPE_DIRECTORY) return type;
    throw FileSkipped(QStringLiteral("non è un file ordinario"));
}

std::unique_ptr<PartFile> SftpFetcher::download(const QByteArray &remote, const QString &local, qint64 listedSize,
                                                Progress &progress)
{
    Session &s = *s_;
    const QString readWhat = QStringLiteral("Lettura del file remoto \"%1\"").arg(escapedName(remote));
    sftp_file f = sftp_open(s.sftp, remote.constData(), O_RDONLY, 0);
    if (!f) {
        // The server refuses this one file (gone since the listing, not
        // readable): the others may still be fetched.
        const int code = sftp_get_error(s.sftp);
        if (!s.watchdog.fired() && (code == SSH_FX_NO_SUCH_FILE || code == SSH_FX_PERMISSION_DENIED))
            throw FileSkipped(sftpCodeText(code));
        failSftp(QStringLiteral("Apertura del file remoto \"%1\"").arg(escapedName(remote)));
    }
    s.watchdog.kick();
    struct FileCloser {
        sftp_file f;
        ~FileCloser()
        {
            if (f) sftp_close(f);
        }
    } closer{f};

    // The size the listing gave saves a round trip per file; without it, or
    // for a link followed, the open file says.
    uint64_t size = listedSize >= 0 ? uint64_t(listedSize) : 0;
    progress.fileSize = listedSize;
    if (listedSize < 0) {
        if (sftp_attributes a = sftp_fstat(f)) {
            const bool isDir = a->type == SSH_FILEXFER_TYPE_DIRECTORY;
            if (a->flags & SSH_FILEXFER_ATTR_SIZE) {
                size = a->size;
                progress.fileSize = qint64(size);
            }
            sftp_attributes_free(a);
            if (isDir) return nullptr; // listed as a file, but a folder after all
        } else if (s.watchdog.fired()) {
            failSftp(readWhat);
        }
    }
    s.watchdog.kick();
    if (size > uint64_t(limits_.maxFileBytes))
        throw FileSkipped(
            QStringLiteral("il file (%1) supera %2").arg(dataSize(qint64(size)), dataSize(limits_.maxFileBytes)));

    auto partFile = std::make_unique<PartFile>(local);
    PartFile &part = *partFile;
    int64_t freeSeen = part.freeBytes();
    uint64_t sinceLook = 0;
    const auto roomFor = [&](uint64_t n) {
        const auto fits = [&] { return freeSeen < 0 || freeSeen - int64_t(sinceLook + n) >= limits_.minFreeBytes; };
        // Looked at again every megabyte, and whenever the last look says no.
        if (fits() && sinceLook + n < (1u << 20)) return true;
        freeSeen = part.freeBytes();
        sinceLook = 0;
        return fits();
    };
    const QString noRoom =
        QStringLiteral("resterebbero meno di %1 liberi sul disco").arg(dataSize(limits_.minFreeBytes));
    if (!roomFor(size)) throw FileSkipped(noRoom);

    // Reads are pipelined. Replies may hold fewer bytes than asked (servers
    // that cap them): the rest is asked for again at the back of the
    // pipeline, and every reply is written at its own offset. Replies to one
    // file come in the order of their requests, so each sftp_async_read below
    // reads exactly the one packet that answers it: libssh 0.10 reads a
    // packet before it looks at its queue, and a read for a reply already
    // queued would wait for a packet that never comes.
    struct Request {
        int id;
        uint64_t offset;
        uint32_t len;
    };
    std::deque<Request> inFlight;
    std::vector<char> buf(kChunk);
    uint64_t next = 0, got = 0, end = 0;
    uint64_t eofAt = UINT64_MAX; // the offset the server said the file ends at
    bool grown = false;          // data past the size reported at opening
    int probes = 0;              // requests past that size in flight
    const auto ask = [&](uint64_t offset, uint32_t len) {
        if (sftp_seek64(f, offset) < 0) failSftp(readWhat);
        const int id = sftp_async_read_begin(f, len);
        if (id < 0) failSftp(readWhat);
        inFlight.push_back({id, offset, len});
        if (offset >= size) ++probes;
    };
    // Past the reported size one request at a time finds the end; once the
    // file turns out longer, the pipeline fills again.
    const auto fill = [&] {
        while (inFlight.size() < kDepth && next < eofAt && (next < size || grown || probes == 0)) {
            const uint32_t len = next < size ? uint32_t(std::min<uint64_t>(kChunk, size - next)) : kChunk;
            ask(next, len);
            next += len;
        }
    };
    const auto receive = [&](const Request &r) {
        // The end-of-file flag libssh keeps per handle would make it answer
        // every later read with 0 without reading its reply: each reply here
        // is read for itself, and the end is tracked by offset below.
        f->eof = 0;
        s.watchdog.kick();
        const int n = sftp_async_read(f, buf.data(), r.len, uint32_t(r.id));
        if (r.offset >= size) --probes;
        return n;
    };
    // Leaves the session clean for the next file: every reply still due is read.
    const auto drain = [&] {
        while (!inFlight.empty()) {
            const Request r = inFlight.front();
            inFlight.pop_front();
            if (receive(r) < 0) failSftp(readWhat);
        }
    };

    fill();
    while (!inFlight.empty()) {
        const Request r = inFlight.front();
        inFlight.pop_front();
        const int n = receive(r);
        if (n < 0) failSftp(readWhat);
        if (n == 0) {
            eofAt = std::min(eofAt, r.offset);
        } else {
            const uint64_t stop = r.offset + uint64_t(n);
            if (stop > uint64_t(limits_.maxFileBytes)) {
                drain();
                throw FileSkipped(
                    QStringLiteral("il file supera %1: interrotto e rimosso").arg(dataSize(limits_.maxFileBytes)));
            }
            if (!roomFor(uint64_t(n))) {
                drain();
                throw FileSkipped(noRoom + QStringLiteral(": interrotto e rimosso"));
            }
            part.writeAt(r.offset, buf.data(), size_t(n));
            sinceLook += uint64_t(n);
            got += uint64_t(n);
            end = std::max(end, stop);
            if (r.offset >= size) grown = true;
            if (uint32_t(n) < r.len && stop < eofAt) ask(stop, r.len - uint32_t(n));
            progress.fileBytes = qint64(got);
            progress.bytesFetched += n;
            if (onProgress) onProgress(progress);
        }
        fill();
    }
    // Every byte up to the end arrived once, and none past it: otherwise the
    // file changed under the transfer and the copy would have a hole.
    if (got != eofAt || end > eofAt)
        throw UserError(readWhat + QStringLiteral(": il file è cambiato durante lo scarico"));
    closer.f = nullptr;
    if (sftp_close(f) != SSH_NO_ERROR) failSftp(readWhat);
    s.watchdog.kick();
    return partFile;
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
    const QByteArray root = utf8(GetRootDir(site.cartella));
    const auto skip = [&](const Entry &e, const QString &reason) {
        SkippedFile sf{e.name, reason};
        if (onSkipped) onSkipped(sf);
        result.skipped.push_back(std::move(sf));
    };
    // Whole files go to disk beside the transfer of the next; each is
    // reported once it holds its final name.
    FlushQueue flush;
    const auto report = [&](const std::vector<FlushQueue::Done> &done) {
        QString error;
        for (const FlushQueue::Done &d : done) {
            if (!d.error.isEmpty()) {
                if (error.isEmpty()) error = d.error;
                continue;
            }
            FetchedFile ff{escapedName(QFile::encodeName(QFileInfo(d.path).fileName())), d.path, d.bytes};
            result.bytes += ff.bytes;
            if (onFetched) onFetched(ff);
            result.fetched.push_back(std::move(ff));
        }
        return error;
    };
    const auto reportOrThrow = [&](const std::vector<FlushQueue::Done> &done) {
        const QString error = report(done);
        if (!error.isEmpty()) throw UserError(error);
    };
    Progress progress;
    progress.site = site.nome;
    try {
        for (const Entry &e : entries) {
            if (e.raw.isEmpty()) break; // the end of the listing
            // One level only: a site folder whose parent is missing is not made,
            // and the first download into it reports the failure.
            if (!QFileInfo::exists(siteDir) && QDir().mkdir(siteDir)) result.siteFolderCreated = true;
            // A sub-folder is listed but cannot be fetched as a file.
            if (e.type == SSH_FILEXFER_TYPE_DIRECTORY) continue;
            const QString why = localNameProblem(e.raw, siteDir);
            if (!why.isEmpty()) {
                skip(e, why);
                continue;
            }
            const QString local = QDir(siteDir).filePath(QFile::decodeName(e.raw));
            if (QFileInfo::exists(local) || QFileInfo(local).isSymLink()) continue;
            try {
                if (resolvedType(root + e.raw, e) == SSH_FILEXFER_TYPE_DIRECTORY) continue;
                progress.file = e.name;
                progress.fileBytes = 0;
                std::unique_ptr<PartFile> part = download(root + e.raw, local, e.size, progress);
                if (!part) continue; // a folder after all
                ++progress.filesFetched;
                flush.push(std::move(part), progress.fileBytes);
                s.watchdog.kick(); // a wait on the disk, not on the server
                reportOrThrow(flush.takeDone());
            } catch (const FileSkipped &fs) {
                skip(e, fs.text());
            }
        }
        reportOrThrow(flush.finish());
    } catch (...) {
        // The files already whole keep their names and are reported; the
        // error that ended the visit is the one that counts.
        report(flush.finish());
        throw;
    }
    disconnect();
    return result;
}

} // namespace gl::remote
