#include "SftpServerFixture.h"

#include <QDeadlineTimer>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gl::test {

// The address is left with port 0, so bind() lets the kernel pick a free port and getsockname()
// reads it back. The socket is closed before returning, so the port is not reserved: another
// process may take it before the caller does.
int freeLoopbackPort()
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(sock, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(sock, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(sock);
    return port;
}

SftpTestServer::SftpTestServer(Options o) : o_(std::move(o)) {}
SftpTestServer::~SftpTestServer() { stop(); }

QString SftpTestServer::script() { return QStringLiteral(GLACELOG_SFTP_SERVER_SCRIPT); }

bool SftpTestServer::start(QString *error)
{
    stop();
    QStringList args{script(),
                     QStringLiteral("--root"),
                     o_.root,
                     QStringLiteral("--host-key"),
                     o_.hostKey,
                     QStringLiteral("--key-type"),
                     o_.keyType,
                     QStringLiteral("--port"),
                     QString::number(o_.port),
                     QStringLiteral("--user"),
                     o_.user,
                     QStringLiteral("--password"),
                     o_.password};
    if (!o_.authorizedKeys.isEmpty()) args << QStringLiteral("--authorized-keys") << o_.authorizedKeys;
    if (o_.readDelayMs > 0) args << QStringLiteral("--read-delay-ms") << QString::number(o_.readDelayMs);
    if (!o_.stall.isEmpty()) args << QStringLiteral("--stall") << o_.stall;
    if (o_.stallAfter >= 0) args << QStringLiteral("--stall-after") << QString::number(o_.stallAfter);
    if (o_.maxRead > 0) args << QStringLiteral("--max-read") << QString::number(o_.maxRead);
    if (o_.shortReadAt >= 0) args << QStringLiteral("--short-read-at") << QString::number(o_.shortReadAt);
    if (o_.rate > 0) args << QStringLiteral("--rate") << QString::number(o_.rate);
    if (!o_.endless.isEmpty()) args << QStringLiteral("--endless") << o_.endless;
    for (const QString &n : o_.extraNames) args << QStringLiteral("--extra-name") << n;
    if (!o_.ciphers.isEmpty()) args << QStringLiteral("--ciphers") << o_.ciphers;
    if (!o_.failLast.isEmpty()) args << QStringLiteral("--fail-last") << o_.failLast;
    if (o_.noPassword) args << QStringLiteral("--no-password");
    for (const QString &p : o_.kbdint) args << QStringLiteral("--kbdint") << p;

    proc_ = std::make_unique<QProcess>();
    proc_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter: the one that has python3-asyncssh.
    proc_->start(QStringLiteral("/usr/bin/python3"), args);
    QDeadlineTimer deadline(30000);
    QByteArray out;
    while (!deadline.hasExpired()) {
        if (!proc_->waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)))) {
            if (proc_->state() == QProcess::NotRunning) break;
            continue;
        }
        out += proc_->readAll();
        const int i = out.indexOf("PORT ");
        const int e = out.indexOf('\n', i);
        if (i >= 0 && e > i) {
            port_ = out.mid(i + 5, e - i - 5).trimmed().toInt();
            if (o_.port == 0) o_.port = port_; // a restart keeps the port, so known hosts still match
            return true;
        }
    }
    if (error) *error = QStringLiteral("sftp test server did not start: %1").arg(QString::fromLocal8Bit(out));
    stop();
    return false;
}

void SftpTestServer::stop()
{
    if (!proc_) return;
    if (proc_->state() != QProcess::NotRunning) {
        proc_->closeWriteChannel();
        if (!proc_->waitForFinished(5000)) {
            proc_->kill();
            proc_->waitForFinished(5000);
        }
    }
    proc_.reset();
}

void SftpTestServer::kill()
{
    if (!proc_) return;
    proc_->kill();
    proc_->waitForFinished(5000);
    proc_.reset();
}

QString SftpTestServer::publicKey() const
{
    QFile f(o_.hostKey + QStringLiteral(".pub"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> parts = f.readAll().trimmed().split(' ');
    return parts.size() >= 2 ? QString::fromLatin1(parts[0] + ' ' + parts[1]) : QString();
}

} // namespace gl::test
