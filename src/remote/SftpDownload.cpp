#include "SftpDownload.h"

#include "FetchManifest.h"
#include "FlushQueue.h"
#include "PartFile.h"
#include "RemoteName.h"
#include "SiteLock.h"
#include "Watchdog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <csignal>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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
    explicit FileSkipped(const QString &text, bool missed = false) : UserError(text), missed_(missed) {}
    bool missed() const { return missed_; }

private:
    bool missed_;
};

// The file moved too few bytes for too long. The connection was shut down
// to end it (its requests cannot be called back): the visit goes on over a
// new one.
class FileTooSlow : public FileSkipped {
public:
    using FileSkipped::FileSkipped;
};

// The names of the login methods in `methods` (SSH_AUTH_METHOD_*), as the
// protocol calls them.
QString methodNames(int methods)
{
    QStringList names;
    if (methods & SSH_AUTH_METHOD_PUBLICKEY) names << QStringLiteral("publickey");
    if (methods & SSH_AUTH_METHOD_PASSWORD) names << QStringLiteral("password");
    if (methods & SSH_AUTH_METHOD_INTERACTIVE) names << QStringLiteral("keyboard-interactive");
    if (methods & SSH_AUTH_METHOD_HOSTBASED) names << QStringLiteral("hostbased");
    if (methods & SSH_AUTH_METHOD_GSSAPI_MIC) names << QStringLiteral("gssapi-with-mic");
    return names.isEmpty() ? QStringLiteral("nessuno") : names.join(QStringLiteral(", "));
}

// A keyboard-interactive prompt that asks for the password (and hides the
// answer): the only kind the stored password may answer.
bool asksForPassword(const QString &prompt, bool echo)
{
    static const QRegularExpression word(QStringLiteral("pass(word|wort)|parola d'ordine"),
                                         QRegularExpression::CaseInsensitiveOption);
    return !echo && word.match(prompt).hasMatch();
}

// Whether `keyBase64` (the server's key) is marked "@revoked" in the
// known-hosts file `path`, for any host: a revoked key is never trusted.
bool revokedIn(const QString &path, const QByteArray &keyBase64)
{
    QFile f(path);
    if (keyBase64.isEmpty() || !f.open(QIODevice::ReadOnly)) return false;
    while (!f.atEnd()) {
        const QList<QByteArray> w = f.readLine().simplified().split(' ');
        if (w.size() >= 4 && w[0] == "@revoked" && w[3] == keyBase64) return true;
    }
    return false;
}

// The folder of the host-key store, and the store, made for the user alone
// (0700 and 0600) when they do not exist yet: the keys decide whom the
// program trusts.
bool prepareKnownHosts(const QString &path)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(dir)) {
        QDir().mkpath(QFileInfo(dir).absolutePath());
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST) return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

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

qint64 freeSpaceFloor(const Limits &l, qint64 totalBytes)
{
    if (totalBytes < 0) return l.minFreeBytes;
    return std::min(l.minFreeBytes, qint64(double(totalBytes) * l.minFreePercent / 100.0));
}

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
    char *b64 = nullptr;
    const QByteArray keyBase64 =
        ssh_pki_export_pubkey_base64(key, &b64) == SSH_OK && b64 ? QByteArray(b64) : QByteArray();
    ssh_string_free_char(b64);
    if (hrc != SSH_OK) {
        ssh_key_free(key);
        throw ConnectError(site.host, sshError(s.ssh));
    }
    char *fp = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hlen);
    ssh_clean_pubkey_hash(&hash);
    ssh_key_free(key);
    const QString fingerprint = QString::fromLatin1(fp ? fp : "");
    ssh_string_free_char(fp);

    // libssh passes over "@revoked" lines: a revoked key would count as
    // unknown, and could be accepted and recorded again.
    if (revokedIn(knownHostsFile(), keyBase64))
        throw ConnectError(site.host, QStringLiteral("la chiave del server (%1 %2) è revocata in %3")
                                          .arg(keyType, fingerprint, QDir::toNativeSeparators(knownHostsFile())));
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
        if (!prepareKnownHosts(knownHostsFile()) || ssh_session_update_known_hosts(s.ssh) != SSH_OK)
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
    const auto failed = [](int r) { return r != SSH_AUTH_SUCCESS && r != SSH_AUTH_AGAIN && r != SSH_AUTH_ERROR; };
    QString otherPrompt; // a keyboard-interactive question that is not the password
    if (pw.isEmpty()) {
        // No password stored: the user's own keys, from the SSH agent and
        // the default key files of ~/.ssh.
        if (methods & SSH_AUTH_METHOD_PUBLICKEY) rc = ssh_userauth_publickey_auto(s.ssh, nullptr, nullptr);
    } else {
        if (methods & SSH_AUTH_METHOD_PASSWORD) rc = ssh_userauth_password(s.ssh, nullptr, pw.constData());
        // Some servers take the password only as the answer of a
        // keyboard-interactive exchange. Only a hidden password prompt gets
        // it: a second factor or any other question is not the password's.
        if (failed(rc) && (methods & SSH_AUTH_METHOD_INTERACTIVE)) {
            rc = ssh_userauth_kbdint(s.ssh, nullptr, nullptr);
            for (int round = 0; rc == SSH_AUTH_INFO && round < 8 && otherPrompt.isEmpty(); ++round) {
                const int n = ssh_userauth_kbdint_getnprompts(s.ssh);
                for (int i = 0; i < n && otherPrompt.isEmpty(); ++i) {
                    char echo = 0;
                    const char *p = ssh_userauth_kbdint_getprompt(s.ssh, unsigned(i), &echo);
                    const QByteArray prompt(p ? p : "");
                    if (asksForPassword(QString::fromUtf8(prompt), echo != 0))
                        ssh_userauth_kbdint_setanswer(s.ssh, unsigned(i), pw.constData());
                    else otherPrompt = escapedName(prompt.trimmed());
                }
                if (otherPrompt.isEmpty()) rc = ssh_userauth_kbdint(s.ssh, nullptr, nullptr);
            }
        }
    }
    if (rc == SSH_AUTH_SUCCESS) return;
    if (!otherPrompt.isEmpty())
        throw ConnectError(site.host, QStringLiteral("il server chiede altro: %1").arg(otherPrompt));
    if (rc == SSH_AUTH_AGAIN || s.watchdog.fired())
        throw ConnectError(site.host, QStringLiteral("nessuna risposta al login"));
    if (rc == SSH_AUTH_ERROR) throw ConnectError(site.host, sshError(s.ssh));
    if (pw.isEmpty())
        throw ConnectError(site.host, QStringLiteral("nessuna password registrata e nessuna chiave (agente SSH, "
                                                     "~/.ssh) accettata; il server offre: %1")
                                          .arg(methodNames(methods)));
    if (!(methods & (SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE)))
        throw ConnectError(site.host,
                           QStringLiteral("il server non accetta password; offre: %1").arg(methodNames(methods)));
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
        Entry e{QByteArray(a->name ? a->name : ""), {}, a->type, -1, -1};
        if (e.type == SSH_FILEXFER_TYPE_REGULAR && (a->flags & SSH_FILEXFER_ATTR_SIZE)) e.size = qint64(a->size);
        if (a->flags & SSH_FILEXFER_ATTR_ACMODTIME) e.mtime = qint64(a->mtime);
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

SftpFetcher::Download SftpFetcher::download(const QByteArray &remote, const QString &local, const Entry &listed,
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
        Watchdog &w;
        ~FileCloser()
        {
            w.endTransfer();
            if (f) sftp_close(f);
        }
    } closer{f, s.watchdog};
    s.watchdog.beginTransfer();
    // A read that failed because the link was too slow ends this file only.
    const auto readFailed = [&]() {
        if (s.watchdog.slow())
            throw FileTooSlow(QStringLiteral("collegamento troppo lento: meno di %1 in %2 secondi")
                                  .arg(dataSize(timeouts_.slowMinBytes))
                                  .arg(timeouts_.slowWindowSeconds),
                              true);
        failSftp(readWhat);
    };

    // The size the listing gave saves a round trip per file; without it, or
    // for a link followed, the open file says.
    bool sizeKnown = listed.size >= 0;
    uint64_t size = sizeKnown ? uint64_t(listed.size) : 0;
    progress.fileSize = listed.size;
    if (!sizeKnown) {
        if (sftp_attributes a = sftp_fstat(f)) {
            const bool isDir = a->type == SSH_FILEXFER_TYPE_DIRECTORY;
            if (a->flags & SSH_FILEXFER_ATTR_SIZE) {
                size = a->size;
                sizeKnown = true;
                progress.fileSize = qint64(size);
            }
            sftp_attributes_free(a);
            if (isDir) return {}; // listed as a file, but a folder after all
        } else if (s.watchdog.fired()) {
            readFailed();
        }
    }
    s.watchdog.kick();
    if (size > uint64_t(limits_.maxFileBytes))
        throw FileSkipped(
            QStringLiteral("il file (%1) supera %2").arg(dataSize(qint64(size)), dataSize(limits_.maxFileBytes)), true);

    auto partFile = std::make_unique<PartFile>(local);
    PartFile &part = *partFile;
    const int64_t floor = freeSpaceFloor(limits_, part.fileSystemBytes());
    int64_t freeSeen = part.freeBytes();
    uint64_t sinceLook = 0;
    const auto roomFor = [&](uint64_t n) {
        const auto fits = [&] { return freeSeen < 0 || freeSeen - int64_t(sinceLook + n) >= floor; };
        // Looked at again every megabyte, and whenever the last look says no.
        if (fits() && sinceLook + n < (1u << 20)) return true;
        freeSeen = part.freeBytes();
        sinceLook = 0;
        return fits();
    };
    const QString noRoom = QStringLiteral("resterebbero meno di %1 liberi sul disco").arg(dataSize(floor));
    if (!roomFor(size)) throw FileSkipped(noRoom, true);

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
        if (id < 0) readFailed();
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
            if (receive(r) < 0) readFailed();
        }
    };

    fill();
    while (!inFlight.empty()) {
        const Request r = inFlight.front();
        inFlight.pop_front();
        const int n = receive(r);
        if (n < 0) readFailed();
        if (n == 0) {
            eofAt = std::min(eofAt, r.offset);
        } else {
            const uint64_t stop = r.offset + uint64_t(n);
            if (stop > uint64_t(limits_.maxFileBytes)) {
                drain();
                throw FileSkipped(
                    QStringLiteral("il file supera %1: interrotto e rimosso").arg(dataSize(limits_.maxFileBytes)),
                    true);
            }
            if (!roomFor(uint64_t(n))) {
                drain();
                throw FileSkipped(noRoom + QStringLiteral(": interrotto e rimosso"), true);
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
    // What the server says of the file now that every byte is in: a file
    // truncated, grown or rewritten during the transfer gives a copy that is
    // no version of it, however well its bytes joined up.
    Download d;
    d.size = qint64(eofAt);
    d.mtime = listed.mtime;
    bool changed = got != eofAt || end > eofAt || (sizeKnown && eofAt != size);
    if (sftp_attributes a = sftp_fstat(f)) {
        if ((a->flags & SSH_FILEXFER_ATTR_SIZE) && a->size != eofAt) changed = true;
        if (a->flags & SSH_FILEXFER_ATTR_ACMODTIME) {
            if (listed.mtime >= 0 && qint64(a->mtime) != listed.mtime) changed = true;
            d.mtime = qint64(a->mtime);
        }
        sftp_attributes_free(a);
    } else {
        readFailed();
    }
    s.watchdog.kick();
    if (changed) throw FileSkipped(QStringLiteral("il file è cambiato durante lo scarico"), true);
    closer.f = nullptr;
    if (sftp_close(f) != SSH_NO_ERROR) failSftp(readWhat);
    s.watchdog.kick();
    d.part = std::move(partFile);
    return d;
}

void SftpFetcher::openSession(const Site &site)
{
    // An earlier visit that ended in an error left its connection open.
    if (connected() || s_->ssh) disconnect();
    Session &s = *s_;
    connectTo(site);
    checkHostKey(site);
    // From here on every blocking call is watched.
    s.watchdog.setSlowRule(std::max(timeouts_.slowWindowSeconds, 1), timeouts_.slowMinBytes);
    s.watchdog.arm(ssh_get_fd(s.ssh), std::max(timeouts_.idleSeconds, 1));
    login(site);

    s.sftp = sftp_new(s.ssh);
    if (!s.sftp) failSftp(QStringLiteral("Apertura del canale SFTP"));
    if (sftp_init(s.sftp) != SSH_OK) failSftp(QStringLiteral("Apertura del canale SFTP"));
    s.watchdog.kick();
}

SiteResult SftpFetcher::visit(const Site &site)
{
    const QString problem = siteNameProblem(site.nome);
    if (!problem.isEmpty()) throw SiteRefused(problem);

    const QString siteDir = site.nome.isEmpty() ? sitesRoot() : QDir(sitesRoot()).filePath(site.nome);
    // One visit of a site at a time, taken before connecting when the site
    // folder is there already, else as soon as it is made.
    std::unique_ptr<SiteLock> lock;
    const auto takeLock = [&] {
        lock = std::make_unique<SiteLock>(siteDir);
        if (lock->busy())
            throw SiteBusy(
                QStringLiteral("Il sito \"%1\" è già in corso di scarico (un'altra finestra o glacelog-cli): saltato")
                    .arg(site.nome));
    };
    if (QFileInfo(siteDir).isDir()) takeLock();

    openSession(site);
    Session &s = *s_;

    SiteResult result;
    const std::vector<Entry> entries = readListing(site);
    for (const Entry &e : entries) result.listing << e.name;

    const QByteArray root = utf8(GetRootDir(site.cartella));
    const auto skip = [&](const Entry &e, const QString &reason, bool missed) {
        SkippedFile sf{e.name, reason, missed};
        if (onSkipped) onSkipped(sf);
        result.skipped.push_back(std::move(sf));
    };
    std::unique_ptr<FetchManifest> manifest; // read once the site folder is locked
    // Whole files go to disk beside the transfer of the next; each is
    // said to be fetched the moment it holds its final name.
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
            // An empty name names no file; the entries after it still do.
            if (e.raw.isEmpty()) {
                skip(e, QStringLiteral("il nome è vuoto"), false);
                continue;
            }
            // One level only: a site folder whose parent is missing is not made,
            // and the first download into it reports the failure.
            if (!QFileInfo::exists(siteDir) && QDir().mkdir(siteDir)) result.siteFolderCreated = true;
            // A sub-folder is listed but cannot be fetched as a file.
            if (e.type == SSH_FILEXFER_TYPE_DIRECTORY) continue;
            QString why = localNameProblem(e.raw, siteDir);
            if (why.isEmpty() && isReservedLocalName(e.raw))
                why = QStringLiteral("il nome è quello di un file del programma nella cartella del sito");
            if (!why.isEmpty()) {
                skip(e, why, false);
                continue;
            }
            if (!lock) takeLock();
            if (!manifest) manifest = std::make_unique<FetchManifest>(siteDir);
            const QString local = QDir(siteDir).filePath(QFile::decodeName(e.raw));
            if (QFileInfo(local).isSymLink()) continue;
            // A file fetched before is fetched again only when the server's
            // copy has grown or changed since; one the manifest does not know
            // was put there otherwise and stays as it is.
            if (QFileInfo::exists(local) &&
                (!manifest->contains(e.raw) ||
                 !FetchManifest::changedSince(manifest->find(e.raw), RemoteStamp{e.size, e.mtime})))
                continue;
            try {
                if (resolvedType(root + e.raw, e) == SSH_FILEXFER_TYPE_DIRECTORY) continue;
                progress.file = e.name;
                progress.fileBytes = 0;
                Download d = download(root + e.raw, local, e, progress);
                if (!d.part) continue; // a folder after all
                ++progress.filesFetched;
                FetchedFile ff{e.name, local, progress.fileBytes};
                const RemoteStamp stamp{d.size, d.mtime};
                FetchManifest *m = manifest.get();
                flush.push(std::move(d.part), progress.fileBytes, [this, m, ff, raw = e.raw, stamp] {
                    m->record(raw, stamp);
                    if (onFetched) onFetched(ff);
                });
                s.watchdog.kick(); // a wait on the disk, not on the server
                reportOrThrow(flush.takeDone());
            } catch (const FileTooSlow &fs) {
                skip(e, fs.text(), true);
                openSession(site); // the old connection was shut down to end the file
            } catch (const FileSkipped &fs) {
                skip(e, fs.text(), fs.missed());
            }
        }
        reportOrThrow(flush.finish());
        if (manifest) manifest->sync();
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
