// bench/fetch: the SFTP download against OpenSSH's sftp client, both
// fetching the same files from the same local server in the same run: 300
// files of 200 KB (`mget` of a folder), 3,000 files of 1-4 KB (where the
// cost per file is all there is), then one file of 200 MB. The server
// that counts is OpenSSH's own sshd, started here on a free port of
// 127.0.0.1 with a throwaway host key and internal-sftp, and stopped at the
// end; tests/remote's asyncssh server is the second pairing. Each case runs
// five times per client, alternating who goes first; the ratios are the
// medians of each round's pair, the absolute figures the medians of the runs.
// Between runs the file system is flushed (outside the timing), so neither
// client's fsyncs wait on what the other left to write.
#include "SftpDownload.h"
#include "SftpServerFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using gl::test::SftpTestServer;

namespace {

const QString kCipher = QStringLiteral("aes128-gcm@openssh.com");
const QString kPassword = QStringLiteral("glacelog-bench");
constexpr int kSmallFiles = 300, kTinyFiles = 3000;
constexpr qint64 kSmallSize = 200 * 1024, kLargeSize = 200LL * 1024 * 1024;
// 1-4 KB, the same sizes every run.
qint64 tinySize(int i) { return 1024 + (qint64(i) * 7919) % (3 * 1024 + 1); }
qint64 tinyTotal()
{
    qint64 t = 0;
    for (int i = 0; i < kTinyFiles; ++i) t += tinySize(i);
    return t;
}
constexpr int kRounds = 5;

bool writeRandom(const QString &path, qint64 size, quint32 seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QRandomGenerator gen(seed);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        gen.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        const qint64 n = std::min<qint64>(block.size(), size - done);
        if (f.write(block.constData(), n) != n) return false;
        done += n;
    }
    return true;
}

int run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) return -1;
    return p.exitCode();
}

bool accepts(int port)
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(sock, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(sock);
    return ok;
}

// OpenSSH's sshd for this run only: its own configuration, host key and
// authorized key in `dir`, 127.0.0.1 only, internal-sftp, no PAM. The
// password of the user running the benchmark is the benchmark's own, through
// the shim (see password_shim.cpp), so the download logs in as it does in the field.
class Sshd {
public:
    ~Sshd() { stop(); }
    bool start(const QString &dir, const QString &user, const QString &clientPub, QString *error)
    {
        const QString hostKey = dir + QStringLiteral("/sshd_host_key");
        if (run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                               QStringLiteral("-N"), QString(), QStringLiteral("-f"), hostKey}) != 0) {
            *error = QStringLiteral("ssh-keygen failed");
            return false;
        }
        // Run as root, sshd wants its privilege-separation folder (which its
        // Debian service would create).
        if (::geteuid() == 0) QDir().mkpath(QStringLiteral("/run/sshd"));
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = gl::test::freeLoopbackPort();
            const QString conf = dir + QStringLiteral("/sshd_config");
            QFile f(conf);
            if (!f.open(QIODevice::WriteOnly)) return false;
            f.write(
                QStringLiteral("ListenAddress 127.0.0.1\nPort %1\nHostKey %2\nPidFile none\nUsePAM no\n"
                               "PasswordAuthentication yes\nKbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                               "AuthorizedKeysFile %3\nStrictModes no\nPermitRootLogin yes\nAllowUsers %4\n"
                               "Subsystem sftp internal-sftp\nForceCommand internal-sftp\nCiphers %5\nUseDNS no\n"
                               "LogLevel ERROR\n")
                    .arg(port_)
                    .arg(hostKey, clientPub, user, kCipher)
                    .toUtf8());
            f.close();
            proc_ = std::make_unique<QProcess>();
            proc_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(GLACELOG_PASSWORD_SHIM));
            env.insert(QStringLiteral("GLACELOG_BENCH_USER"), user);
            env.insert(QStringLiteral("GLACELOG_BENCH_PASSWORD"), kPassword);
            proc_->setProcessEnvironment(env);
            // An absolute path: sshd re-executes itself for every connection.
            proc_->start(QStringLiteral("/usr/sbin/sshd"),
                         {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), conf});
            proc_->waitForStarted(5000);
            QDeadlineTimer deadline(10000);
            while (!deadline.hasExpired() && proc_->state() != QProcess::NotRunning && !accepts(port_))
                QThread::msleep(50);
            if (proc_->state() == QProcess::Running && accepts(port_)) return true;
            stop();
        }
        *error = QStringLiteral("sshd did not start (is openssh-server installed? see scripts/install-deps)");
        return false;
    }
    void stop()
    {
        if (!proc_) return;
        proc_->terminate();
        if (!proc_->waitForFinished(5000)) {
            proc_->kill();
            proc_->waitForFinished(5000);
        }
        proc_.reset();
    }
    int port() const { return port_; }

private:
    std::unique_ptr<QProcess> proc_;
    int port_ = 0;
};

struct Server {
    const char *label;
    int port;
    QString user, password;
    QString folder; // the remote folder holding small/ and large/
};

struct Figures {
    double small[2]; // median seconds, [ours, sftp]
    double tiny[2];
    double large[2];
    double smallRatio, tinyRatio, largeRatio; // medians of each round's ours / sftp, taken side by side
};

// Removes a run's files and flushes the file system they were on.
void clearRun(const QString &dest)
{
    QDir(dest).removeRecursively();
    const int fd = ::open(QFile::encodeName(QFileInfo(dest).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Bench {
    QTemporaryDir &tmp;
    QString clientKey;
    gl::remote::SftpFetcher fetcher;
    bool wrong = false;
    QString only; // one case alone ("small", "tiny", "large"), against sshd only: for looking into one

    double ours(const Server &srv, const QString &sub, qint64 bytes)
    {
        const QString dest = tmp.filePath(QStringLiteral("ours"));
        QDir().mkpath(dest);
        fetcher.setSitesRoot(dest);
        gl::remote::Site s{QStringLiteral("site"), QStringLiteral("127.0.0.1"),         srv.user,
                           srv.password,           srv.folder + QLatin1Char('/') + sub, srv.port};
        QElapsedTimer t;
        t.start();
        qint64 got = -1;
        try {
            got = fetcher.visit(s).bytes;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "ours failed against %s: %s\n", srv.label, e.what());
        }
        const double secs = t.nsecsElapsed() / 1e9;
        if (got != bytes) {
            std::fprintf(stderr, "ours fetched %lld of %lld bytes from %s\n", got, bytes, srv.label);
            wrong = true;
        }
        clearRun(dest);
        return secs;
    }

    double openssh(const Server &srv, const QString &sub, qint64 bytes)
    {
        const QString dest = tmp.filePath(QStringLiteral("sftp"));
        QDir().mkpath(dest);
        const QString batch = tmp.filePath(QStringLiteral("batch"));
        QFile b(batch);
        b.open(QIODevice::WriteOnly);
        b.write(QStringLiteral("lcd %1\nget %2/%3/*\n").arg(dest, srv.folder, sub).toUtf8());
        b.close();
        QElapsedTimer t;
        t.start();
        const int rc = run(
            QStringLiteral("sftp"),
            {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-b"), batch,
             QStringLiteral("-P"), QString::number(srv.port), QStringLiteral("-i"), clientKey, QStringLiteral("-o"),
             QStringLiteral("StrictHostKeyChecking=no"), QStringLiteral("-o"),
             QStringLiteral("UserKnownHostsFile=/dev/null"), QStringLiteral("-o"), QStringLiteral("Ciphers=") + kCipher,
             QStringLiteral("-o"), QStringLiteral("LogLevel=ERROR"), srv.user + QStringLiteral("@127.0.0.1")});
        const double secs = t.nsecsElapsed() / 1e9;
        qint64 got = 0;
        for (const QFileInfo &fi : QDir(dest).entryInfoList(QDir::Files)) got += fi.size();
        if (rc != 0 || got != bytes) {
            std::fprintf(stderr, "sftp exited with %d, %lld of %lld bytes from %s\n", rc, got, bytes, srv.label);
            wrong = true;
        }
        clearRun(dest);
        return secs;
    }

    Figures measure(const Server &srv)
    {
        Figures f{};
        const std::pair<QString, qint64> cases[3] = {{QStringLiteral("small"), kSmallFiles * kSmallSize},
                                                     {QStringLiteral("tiny"), tinyTotal()},
                                                     {QStringLiteral("large"), kLargeSize}};
        double *secs[3] = {f.small, f.tiny, f.large};
        double *ratios[3] = {&f.smallRatio, &f.tinyRatio, &f.largeRatio};
        for (int c = 0; c < 3; ++c) {
            if (!only.isEmpty() && cases[c].first != only) continue;
            std::vector<double> o, s;
            for (int round = 0; round < kRounds; ++round) {
                // Alternate who goes first, so neither always meets a warm cache.
                if (round % 2 == 0) {
                    o.push_back(ours(srv, cases[c].first, cases[c].second));
                    s.push_back(openssh(srv, cases[c].first, cases[c].second));
                } else {
                    s.push_back(openssh(srv, cases[c].first, cases[c].second));
                    o.push_back(ours(srv, cases[c].first, cases[c].second));
                }
            }
            double *dst = secs[c];
            dst[0] = median(o);
            dst[1] = median(s);
            // Each round's pair ran back to back, under the same load: their
            // ratio is steadier on a shared machine than the ratio of medians.
            std::vector<double> r;
            for (size_t i = 0; i < o.size(); ++i) r.push_back(o[i] / s[i]);
            *ratios[c] = median(r);
        }
        return f;
    }
};

void print(const char *label, const Figures &f)
{
    const double mb = kLargeSize / 1048576.0;
    std::printf("%s: %d files of 200 KB: ours %.2f s, OpenSSH sftp %.2f s, time ratio %.2f\n", label, kSmallFiles,
                f.small[0], f.small[1], f.smallRatio);
    std::printf("%s: %d files of 1-4 KB: ours %.2f s, OpenSSH sftp %.2f s, time ratio %.2f\n", label, kTinyFiles,
                f.tiny[0], f.tiny[1], f.tinyRatio);
    std::printf(
        "%s: one file of 200 MB: ours %.0f MB/s (%.2f s), OpenSSH sftp %.0f MB/s (%.2f s), throughput ratio %.2f\n",
        label, mb / f.large[0], f.large[0], mb / f.large[1], f.large[1], 1.0 / f.largeRatio);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    if (!tmp.isValid()) return 1;
    const QString root = tmp.filePath(QStringLiteral("root"));
    QDir().mkpath(root + QStringLiteral("/small"));
    QDir().mkpath(root + QStringLiteral("/large"));
    QDir().mkpath(root + QStringLiteral("/tiny"));
    for (int i = 0; i < kTinyFiles; ++i)
        if (!writeRandom(root + QStringLiteral("/tiny/logdb%1.db").arg(i, 4, 10, QLatin1Char('0')), tinySize(i),
                         quint32(1000 + i)))
            return 1;
    for (int i = 0; i < kSmallFiles; ++i)
        if (!writeRandom(root + QStringLiteral("/small/logdb%1.db").arg(i, 3, 10, QLatin1Char('0')), kSmallSize,
                         quint32(i)))
            return 1;
    if (!writeRandom(root + QStringLiteral("/large/logdb_big.db"), kLargeSize, 7u)) return 1;

    // A key for OpenSSH's client; the download logs in with the password.
    const QString clientKey = tmp.filePath(QStringLiteral("client_key"));
    if (run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                           QStringLiteral("-N"), QString(), QStringLiteral("-f"), clientKey}) != 0)
        return 1;

    Bench bench{tmp, clientKey, {}};
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--only")) bench.only = args[2];
    bench.fetcher.setKnownHostsFile(tmp.filePath(QStringLiteral("known_hosts")));
    bench.fetcher.onUnknownHostKey = [](const QString &, int, const QString &, const QString &) { return true; };

    QString err;
    Figures real{};
    {
        const passwd *pw = ::getpwuid(::geteuid());
        const QString user = QString::fromLocal8Bit(pw ? pw->pw_name : "");
        Sshd sshd;
        if (!sshd.start(tmp.path(), user, clientKey + QStringLiteral(".pub"), &err)) {
            std::fprintf(stderr, "%s\n", qPrintable(err));
            return 1;
        }
        real = bench.measure({"OpenSSH sshd", sshd.port(), user, kPassword, root});
    } // sshd stops here
    if (!bench.only.isEmpty()) {
        print("OpenSSH sshd (internal-sftp)", real);
        return bench.wrong ? 1 : 0;
    }

    SftpTestServer::Options o;
    o.root = root;
    o.hostKey = tmp.filePath(QStringLiteral("hostkey"));
    o.authorizedKeys = clientKey + QStringLiteral(".pub");
    o.ciphers = kCipher;
    SftpTestServer asyncssh(o);
    if (!asyncssh.start(&err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    const Figures second = bench.measure({"asyncssh server", asyncssh.port(), o.user, o.password, QString()});
    asyncssh.stop();

    std::printf("servers on 127.0.0.1, cipher %s, medians of %d runs each\n", qPrintable(kCipher), kRounds);
    print("asyncssh server (tests/remote/sftp_server.py)", second);
    print("OpenSSH sshd (internal-sftp)", real);
    const double mb = kLargeSize / 1048576.0;
    std::printf("fetch: ratio %.2f (target 0.8), tiny files %.2f (target 1.0), throughput %.2f (target 1.0); against "
                "sshd: 300 x 200 KB ours %.2f s vs sftp %.2f s, 3000 x 1-4 KB ours %.2f s vs sftp %.2f s, 200 MB ours "
                "%.0f MB/s vs sftp %.0f MB/s\n",
                real.smallRatio, real.tinyRatio, 1.0 / real.largeRatio, real.small[0], real.small[1], real.tiny[0],
                real.tiny[1], mb / real.large[0], mb / real.large[1]);
    return bench.wrong ? 1 : 0;
}
