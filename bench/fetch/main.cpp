// bench/fetch: the SFTP download against OpenSSH's sftp client, both
// fetching the same files from the same local server (tests/remote's
// asyncssh server, one cipher for both): 300 files of 200 KB, then one file
// of 200 MB. Each case runs twice per client, alternating; the best time counts.
#include "SftpDownload.h"
#include "SftpServerFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using gl::test::SftpTestServer;

namespace {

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

struct Case {
    const char *name;
    QString folder;
    qint64 bytes;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    if (!tmp.isValid()) return 1;
    const QString root = tmp.filePath(QStringLiteral("root"));
    QDir().mkpath(root + QStringLiteral("/small"));
    QDir().mkpath(root + QStringLiteral("/large"));
    const int smallFiles = 300;
    const qint64 smallSize = 200 * 1024, largeSize = 200LL * 1024 * 1024;
    for (int i = 0; i < smallFiles; ++i)
        if (!writeRandom(root + QStringLiteral("/small/logdb%1.db").arg(i, 3, 10, QLatin1Char('0')), smallSize, quint32(i)))
            return 1;
    if (!writeRandom(root + QStringLiteral("/large/logdb_big.db"), largeSize, 7u)) return 1;

    // A key for OpenSSH's client; our download logs in with the password.
    const QString clientKey = tmp.filePath(QStringLiteral("client_key"));
    if (run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                           QStringLiteral("-N"), QString(), QStringLiteral("-f"), clientKey}) != 0)
        return 1;

    SftpTestServer::Options o;
    o.root = root;
    o.hostKey = tmp.filePath(QStringLiteral("hostkey"));
    o.authorizedKeys = clientKey + QStringLiteral(".pub");
    const QString cipher = QStringLiteral("aes128-gcm@openssh.com");
    o.ciphers = cipher;
    SftpTestServer server(o);
    QString err;
    if (!server.start(&err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }

    gl::remote::SftpFetcher fetcher;
    fetcher.setKnownHostsFile(tmp.filePath(QStringLiteral("known_hosts")));
    fetcher.onUnknownHostKey = [](const QString &, int, const QString &, const QString &) { return true; };

    const auto ours = [&](const Case &c, int round) {
        const QString dest = tmp.filePath(QStringLiteral("ours%1").arg(round));
        QDir().mkpath(dest);
        fetcher.setSitesRoot(dest);
        gl::remote::Site s{c.name, QStringLiteral("127.0.0.1"), o.user, o.password, c.folder, server.port()};
        QElapsedTimer t;
        t.start();
        const gl::remote::SiteResult r = fetcher.visit(s);
        const double secs = t.nsecsElapsed() / 1e9;
        if (r.bytes != c.bytes) std::fprintf(stderr, "ours fetched %lld of %lld bytes\n", r.bytes, c.bytes);
        QDir(dest).removeRecursively();
        return secs;
    };
    const auto openssh = [&](const Case &c, int round) {
        const QString dest = tmp.filePath(QStringLiteral("sftp%1").arg(round));
        QDir().mkpath(dest);
        const QString batch = tmp.filePath(QStringLiteral("batch"));
        QFile b(batch);
        b.open(QIODevice::WriteOnly);
        b.write(QStringLiteral("lcd %1\nget %2/*\n").arg(dest, c.folder).toUtf8());
        b.close();
        QElapsedTimer t;
        t.start();
        const int rc = run(QStringLiteral("sftp"),
                           {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-b"), batch,
                            QStringLiteral("-P"), QString::number(server.port()), QStringLiteral("-i"), clientKey,
                            QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"), QStringLiteral("-o"),
                            QStringLiteral("UserKnownHostsFile=/dev/null"), QStringLiteral("-o"),
                            QStringLiteral("Ciphers=") + cipher, QStringLiteral("-o"), QStringLiteral("LogLevel=ERROR"),
                            o.user + QStringLiteral("@127.0.0.1")});
        const double secs = t.nsecsElapsed() / 1e9;
        if (rc != 0) std::fprintf(stderr, "sftp exited with %d\n", rc);
        QDir(dest).removeRecursively();
        return secs;
    };

    const Case small{"small", QStringLiteral("/small"), smallFiles * smallSize};
    const Case large{"large", QStringLiteral("/large"), largeSize};
    double res[2][2]; // [case][ours, sftp]
    int ci = 0;
    for (const Case &c : {small, large}) {
        double best[2] = {1e99, 1e99};
        for (int round = 0; round < 2; ++round) {
            // Alternate who goes first, so neither always meets a warm cache.
            if (round == 0) {
                best[0] = std::min(best[0], ours(c, round));
                best[1] = std::min(best[1], openssh(c, round));
            } else {
                best[1] = std::min(best[1], openssh(c, round));
                best[0] = std::min(best[0], ours(c, round));
            }
        }
        res[ci][0] = best[0];
        res[ci][1] = best[1];
        ++ci;
    }
    const double mb = largeSize / 1048576.0;
    std::printf("server: tests/remote/sftp_server.py on 127.0.0.1, cipher %s\n", qPrintable(cipher));
    std::printf("%d files of 200 KB: ours %.2f s, OpenSSH sftp %.2f s, ratio %.2fx (target <= 1.5x)\n", smallFiles,
                res[0][0], res[0][1], res[0][0] / res[0][1]);
    std::printf("one file of 200 MB: ours %.1f MB/s (%.2f s), OpenSSH sftp %.1f MB/s (%.2f s), throughput ratio %.2f "
                "(target >= 0.5)\n",
                mb / res[1][0], res[1][0], mb / res[1][1], res[1][1], res[1][1] / res[1][0]);
    return 0;
}
