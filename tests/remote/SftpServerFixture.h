#pragma once
// Starts tests/remote/sftp_server.py (python3-asyncssh) on a free port of
// 127.0.0.1 with its own host key and stops it again. Shared by the download
// tests and the fetch benchmark; needs QtCore only.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace gl::test {

// A port of 127.0.0.1 that nobody listens on right now (bound, never
// listened on, closed); 0 when none could be had.
int freeLoopbackPort();

class SftpTestServer {
public:
    struct Options {
        QString root;    // served as "/"
        QString hostKey; // private key file, created when missing
        QString keyType = QStringLiteral("ssh-ed25519");
        int port = 0; // 0: any free port
        QString user = QStringLiteral("glace");
        QString password = QStringLiteral("secret");
        QString authorizedKeys;  // public keys that may log in as `user`
        int readDelayMs = 0;     // per read request
        QString stall;           // "", "banner", "opendir" or "read"
        qint64 stallAfter = -1;  // reads at or past this offset are never answered
        int maxRead = 0;         // bytes a read answer holds at most, 0 for no cap
        qint64 shortReadAt = -1; // the first read at or past this offset gets half
        int rate = 0;            // bytes a second from server to client, 0 for no limit
        QString endless;         // a listed file that never ends
        QStringList extraNames;  // made-up listing entries
        QString ciphers;         // comma list, empty for asyncssh's defaults
        QString failLast;        // a file listed last whose opening fails
        bool noPassword = false; // public keys only
        QStringList kbdint;      // keyboard-interactive only, with these prompts
    };

    explicit SftpTestServer(Options o);
    ~SftpTestServer();
    SftpTestServer(const SftpTestServer &) = delete;
    SftpTestServer &operator=(const SftpTestServer &) = delete;

    // Starts the server and waits until it listens; false with `error` set when it did not.
    bool start(QString *error = nullptr);
    void stop(); // asks it to end, then makes sure it did
    void kill(); // at once, as a crash would
    int port() const { return port_; }
    const Options &options() const { return o_; }
    // "type base64" of the host key (a known_hosts line without the host).
    QString publicKey() const;

    static QString script();

private:
    Options o_;
    std::unique_ptr<QProcess> proc_;
    int port_ = 0;
};

} // namespace gl::test
