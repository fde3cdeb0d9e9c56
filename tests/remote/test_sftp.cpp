// The site list and the SFTP download against a real SSH/SFTP server on
// 127.0.0.1 (tests/remote/sftp_server.py, started by the fixture).
#include "SftpDownload.h"
#include "FetchManifest.h"
#include "RemoteTestHelpers.h"
#include "SftpServerFixture.h"
#include "SiteList.h"
#include "SiteLock.h"
#include "Sqlite.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace gl;
using namespace gl::remote;
using gl::test::readAll;
using gl::test::SftpTestServer;
using gl::test::writeFile;

// Lets a whole set of server options be a column of the realServers table and come back through
// QFETCH.
Q_DECLARE_METATYPE(gl::test::SftpTestServer::Options)

namespace {

// The generator is seeded with the length, so a given n yields the same bytes on each run. Four
// bytes are written per step and the last step is cut to what is left: for n = 307207 it starts at
// 307204 and copies 3 bytes.
QByteArray randomBytes(qint64 n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen{quint32(n)};
    for (qint64 i = 0; i < n; i += 4) {
        const quint32 v = gen.generate();
        std::memcpy(b.data() + i, &v, size_t(std::min<qint64>(4, n - i)));
    }
    return b;
}

// A file whose name is any bytes, not only what a QString can carry.
bool writeRawName(const QString &dir, const QByteArray &name, const QByteArray &bytes)
{
    // The folder goes through encodeName but the name is appended as it is, because a QString
    // round trip would alter bytes that are not valid UTF-8.
    const QByteArray path = QFile::encodeName(dir) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // close() comes first in the condition so that the descriptor is released even when the write
    // fell short.
    return ::close(fd) == 0 && ok;
}

// Counts the blocks open to ordinary users (f_bavail), not those reserved for root, and returns -1
// when the folder cannot be examined.
qint64 freeBytes(const QString &dir)
{
    struct statvfs st {};
    return ::statvfs(QFile::encodeName(dir).constData(), &st) == 0 ? qint64(st.f_bavail) * qint64(st.f_frsize) : -1;
}

// The program's own files beside the fetched ones: the visit's lock and the manifest.
bool isProgramFile(const QString &name)
{
    return name == QLatin1String(kLockFileName) || name == QLatin1String(kManifestFileName);
}

QStringList withoutProgramFiles(QStringList names)
{
    names.removeIf([](const QString &n) { return isProgramFile(QFileInfo(n).fileName()); });
    return names;
}

// Temporary files a download may leave behind in a folder.
QStringList leftovers(const QString &dir)
{
    return withoutProgramFiles(QDir(dir).entryList({QStringLiteral(".glacelog-*")}, QDir::Files | QDir::Hidden));
}

// What a folder holds under final names, the program's own files left out.
QStringList filesIn(const QString &dir)
{
    QStringList got = withoutProgramFiles(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System));
    got.sort();
    return got;
}

// An ssh-agent of the test's own, on a socket in `dir`, stopped with the object.
struct Agent {
    QProcess proc;
    QString socket;
    explicit Agent(const QString &dir) : socket(dir + QStringLiteral("/agent.sock"))
    {
        proc.start(QStringLiteral("ssh-agent"), {QStringLiteral("-D"), QStringLiteral("-a"), socket});
        proc.waitForStarted(5000);
        for (int i = 0; i < 100 && !QFileInfo::exists(socket); ++i) QThread::msleep(50);
    }
    ~Agent()
    {
        proc.terminate();
        proc.waitForFinished(5000);
    }
    bool add(const QString &keyFile)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SSH_AUTH_SOCK"), socket);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("ssh-add"), {QStringLiteral("-q"), keyFile});
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }
};

QString sshKeygen(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("ssh-keygen"), args);
    p.waitForFinished(30000);
    return QString::fromLatin1(p.readAllStandardOutput());
}

// "SHA256:..." of a public key file, as OpenSSH computes it.
QString fingerprintOf(const QString &pubFile)
{
    // ssh-keygen -l prints the key length, the fingerprint, the comment and the type, parted by
    // blanks, so field 1 of "256 SHA256:abc me (ED25519)" is "SHA256:abc".
    return sshKeygen(
               {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"), QStringLiteral("-f"), pubFile})
        .section(QLatin1Char(' '), 1, 1);
}

// Makes a key pair in `file` and returns "type base64", the same form as
// SftpTestServer::publicKey(), with the trailing comment cut off. Passing -N keeps ssh-keygen from
// prompting for a passphrase, which would block the test.
QString newPublicKey(const QString &file, const QString &type)
{
    sshKeygen({QStringLiteral("-q"), QStringLiteral("-t"), type, QStringLiteral("-N"), QString(), QStringLiteral("-f"),
               file});
    return QString::fromLatin1(readAll(file + QStringLiteral(".pub")).trimmed()).section(QLatin1Char(' '), 0, 1);
}

// One client side: a fetcher with its own executable folder and known-hosts
// store, answering host-key questions as told and recording what it saw.
struct Client {
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first, while its folder still exists. Its callbacks
    // capture `this`, so a Client has to stay where it was built.
    SftpFetcher fetcher;
    bool acceptKeys = true;
    QStringList fingerprintsAsked;
    QStringList listing;
    std::function<void(const Progress &)> progress;

    Client()
    {
        QDir().mkpath(bin());
        fetcher.setSitesRoot(bin());
        fetcher.setKnownHostsFile(knownHosts());
        fetcher.setTimeouts({5, 5});
        // The fingerprint is noted before the answer is given, so refused keys are counted as
        // well. Tests read the length of this list as the number of questions asked.
        fetcher.onUnknownHostKey = [this](const QString &, int, const QString &, const QString &fp) {
            fingerprintsAsked << fp;
            return acceptKeys;
        };
        fetcher.onListingCleared = [this] { listing.clear(); };
        fetcher.onListEntry = [this](const QString &n) { listing << n; };
        // Goes through the progress member on each call, so a test can set, replace or clear its
        // own handler at any moment without touching the fetcher.
        fetcher.onProgress = [this](const Progress &p) {
            if (progress) progress(p);
        };
    }
    QString bin() const { return dir.filePath(QStringLiteral("bin")); }
    // Path of a fetched file: local("A/x.db") is bin/A/x.db in the temporary folder, where the
    // site named A keeps its files.
    QString local(const QString &rel) const { return dir.filePath(QStringLiteral("bin/") + rel); }
    QString knownHosts() const { return dir.filePath(QStringLiteral("config/Glacelog/known_hosts")); }
};

} // namespace

class TestSftp : public QObject {
    Q_OBJECT

    QTemporaryDir base_;
    std::unique_ptr<SftpTestServer> server_;

    QString root() const { return base_.filePath(QStringLiteral("root")); }
    QString remote(const QString &rel) const { return root() + QLatin1Char('/') + rel; }

    // Login data the fixture's servers accept by default. Port 0 stands for the shared server, so
    // only cases with their own server pass one.
    Site site(const QString &nome, const QString &cartella, int port = 0) const
    {
        Site s;
        s.nome = nome;
        s.host = QStringLiteral("127.0.0.1");
        s.user = QStringLiteral("glace");
        s.password = QStringLiteral("secret");
        s.cartella = cartella;
        s.port = port ? port : server_->port();
        return s;
    }

    // Fills in the shared root and host key where the caller left them empty. A failed start ends
    // the program with qFatal, since QVERIFY returns without a value and cannot be used in a
    // function that has to return a server.
    std::unique_ptr<SftpTestServer> startServer(SftpTestServer::Options o)
    {
        if (o.root.isEmpty()) o.root = root();
        if (o.hostKey.isEmpty()) o.hostKey = base_.filePath(QStringLiteral("hostkey"));
        auto s = std::make_unique<SftpTestServer>(o);
        QString err;
        if (!s->start(&err)) qFatal("%s", qPrintable(err));
        return s;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(base_.isValid());
        QVERIFY(writeFile(remote(QStringLiteral("a/logdb_a1.db")), "remote a1"));
        QVERIFY(writeFile(remote(QStringLiteral("a/logdb_a2.db")), randomBytes(300 * 1024 + 7)));
        QVERIFY(writeFile(remote(QStringLiteral("b/logdb_b1.db")), "remote b1"));
        QVERIFY(QDir().mkpath(remote(QStringLiteral("empty"))));
        QVERIFY(writeFile(remote(QStringLiteral("withsub/f.db")), "f"));
        QVERIFY(writeFile(remote(QStringLiteral("withsub/sub/inner.db")), "inner"));
        QVERIFY(writeFile(remote(QStringLiteral("big/big.db")), randomBytes(6 * 1024 * 1024)));
        QVERIFY(writeFile(remote(QStringLiteral("slow/slow.db")), randomBytes(8000)));
        QVERIFY(writeFile(remote(QStringLiteral("slowmix/slow.db")), randomBytes(20000)));
        QVERIFY(writeFile(remote(QStringLiteral("slowmix/tiny.db")), "tiny"));
        // Names a real server may list: bytes that are not UTF-8, a newline,
        // valid UTF-8 beyond ASCII, links to a folder, to a file and to nothing.
        const QString odd = remote(QStringLiteral("odd"));
        QVERIFY(QDir().mkpath(odd + QStringLiteral("/sub")));
        QVERIFY(writeRawName(odd, "caff\xe8.db", "latin-1 name"));
        QVERIFY(writeRawName(odd, "a\nb.db", "newline"));
        QVERIFY(writeRawName(odd, "caff\xc3\xa8.db", randomBytes(70 * 1024)));
        QVERIFY(::symlink("sub", QFile::encodeName(odd + QStringLiteral("/link_dir")).constData()) == 0);
        QVERIFY(::symlink("caff\xc3\xa8.db", QFile::encodeName(odd + QStringLiteral("/link_file.db")).constData()) ==
                0);
        QVERIFY(::symlink("nowhere.db", QFile::encodeName(odd + QStringLiteral("/broken.db")).constData()) == 0);
        server_ = startServer({});
    }
    void cleanupTestCase()
    {
        server_.reset();
        // QDir cannot name a file whose name is not UTF-8.
        ::unlink(QFile::encodeName(remote(QStringLiteral("odd"))).append("/caff\xe8.db").constData());
    }

    // ---------------- site list and plain rules ----------------

    void getRootDir_data()
    {
        QTest::addColumn<QString>("cartella");
        QTest::addColumn<QString>("expected");
        // An empty folder becomes "/". Other values get a slash at the end unless they already
        // close with a slash or a backslash, so "logs\" stays as it is.
        QTest::newRow("empty") << ""
                               << "/";
        QTest::newRow("plain") << "logs"
                               << "logs/";
        QTest::newRow("absolute") << "/data/logs"
                                  << "/data/logs/";
        QTest::newRow("slash") << "logs/"
                               << "logs/";
        QTest::newRow("backslash") << "logs\\"
                                   << "logs\\";
        QTest::newRow("root") << "/"
                              << "/";
    }
    void getRootDir()
    {
        QFETCH(QString, cartella);
        QFETCH(QString, expected);
        QCOMPARE(GetRootDir(cartella), expected);
    }

    void portRule_data()
    {
        QTest::addColumn<QString>("porta");
        QTest::addColumn<int>("port");
        // Text that is not a whole number falls back to 21: "22.5" is not cut to 22.
        QTest::newRow("empty") << "" << 21;
        QTest::newRow("number") << "2222" << 2222;
        QTest::newRow("text") << "ssh" << 21;
        QTest::newRow("fraction") << "22.5" << 21;
    }
    void portRule()
    {
        QFETCH(QString, porta);
        QFETCH(int, port);
        QCOMPARE(portFromText(porta), port);
    }

    void siteTable()
    {
        QTemporaryDir d;
        sql::Connection c;
        gl::test::createReferenceDb(c, d.filePath(QStringLiteral("Glacelog.db")));
        const QString long25 = QStringLiteral("abcdefghijklmnopqrstuvwxy");
        // IDs out of name order, a null Porta, 25-character values.
        c.exec(QStringLiteral("insert into ftp (ID, Nome, Host, User, Password, Porta, Cartella) values "
                              "(7, 'Zeta', 'z.example', 'u', 'p', 2222, '/z'),"
                              "(3, 'Alfa', '%1', '%1', '%1 ', NULL, '%1')")
                   .arg(long25));
        // Alfa is inserted second but has to come out first. Its null Porta gives port 21, and the
        // 25-character values must come through uncut, the password even with its trailing blank,
        // 26 characters in all.
        auto cdsFTP = makeFtpTable();
        sql::TableReader tb(c, QStringLiteral("ftp"), QStringLiteral("ID"));
        fillSiteTable(*cdsFTP, tb);
        QCOMPARE(cdsFTP->recordCount(), 2);
        QVERIFY(tickedSites(*cdsFTP).empty());
        const std::vector<Site> all = allSites(*cdsFTP);
        QCOMPARE(all[0].nome, QStringLiteral("Alfa"));
        QCOMPARE(all[0].host, long25);
        QCOMPARE(all[0].password, long25 + QLatin1Char(' ')); // as stored; the login drops the blank
        QCOMPARE(all[0].port, 21);
        QCOMPARE(all[1].nome, QStringLiteral("Zeta"));
        QCOMPARE(all[1].port, 2222);

        // A tick on the second row, still being edited, is seen.
        cdsFTP->last();
        // The row is left in edit state on purpose, with no post, as when a user ticks a box and
        // starts the download straight away.
        cdsFTP->edit();
        cdsFTP->setText(cdsFTP->fieldByName(QStringLiteral("Scelta")), QStringLiteral("S"));
        const std::vector<Site> ticked = tickedSites(*cdsFTP);
        QCOMPARE(int(ticked.size()), 1);
        QCOMPARE(ticked[0].nome, QStringLiteral("Zeta"));

        // Refilling starts unticked again; a missing table throws and keeps the rows.
        fillSiteTable(*cdsFTP, tb);
        QVERIFY(tickedSites(*cdsFTP).empty());
        // With the table gone the refill has to fail before it empties the old rows, hence the
        // count of 2 after the exception.
        c.exec(QStringLiteral("drop table ftp"));
        QVERIFY_THROWS_EXCEPTION(std::exception, fillSiteTable(*cdsFTP, tb));
        QCOMPARE(cdsFTP->recordCount(), 2);
    }

    // ---------------- download ----------------

    void fetchesWhatIsMissing()
    {
        Client c;
        // This file has the name of a remote one but other contents. A name already present is
        // enough to leave a file alone, so the text must survive the visit.
        QVERIFY(writeFile(c.local(QStringLiteral("A/logdb_a1.db")), "local, older and shorter"));
        const SiteResult r = c.fetcher.visit(site(QStringLiteral("A"), QStringLiteral("/a")));
        QStringList listed = c.listing;
        // The server is free to list a folder in any order, so names are sorted before they are
        // compared.
        listed.sort();
        QCOMPARE(listed, QStringList({QStringLiteral("logdb_a1.db"), QStringLiteral("logdb_a2.db")}));
        QCOMPARE(int(r.fetched.size()), 1);
        QCOMPARE(r.fetched[0].name, QStringLiteral("logdb_a2.db"));
        QCOMPARE(readAll(c.local(QStringLiteral("A/logdb_a2.db"))), readAll(remote(QStringLiteral("a/logdb_a2.db"))));
        QCOMPARE(readAll(c.local(QStringLiteral("A/logdb_a1.db"))), QByteArray("local, older and shorter"));
        QVERIFY(leftovers(c.local(QStringLiteral("A"))).isEmpty());
        // A visit that ends well closes its connection. One that fails after the login leaves it
        // open, as otherErrors shows.
        QVERIFY(!c.fetcher.connected());

        // A new file gets the mode the umask gives, like any file the user creates.
        const mode_t before = ::umask(027);
        // The file is removed so that the next visit has to create it under the changed umask.
        // 0666 without the bits of 027 is 0640, whereas a file made private for the transfer and
        // only renamed would show 0600.
        QFile::remove(c.local(QStringLiteral("A/logdb_a2.db")));
        c.fetcher.visit(site(QStringLiteral("A"), QStringLiteral("/a")));
        ::umask(before);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(c.local(QStringLiteral("A/logdb_a2.db"))).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0640);

        // Both files are there by now, so a further visit fetches nothing.
        const SiteResult again = c.fetcher.visit(site(QStringLiteral("A"), QStringLiteral("/a")));
        QVERIFY(again.fetched.empty());
    }

    void siteFolders_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("cartella");
        QTest::addColumn<QStringList>("listed");  // sorted
        QTest::addColumn<QStringList>("fetched"); // paths under the executable's folder
        QTest::addColumn<bool>("siteFolder");
        QTest::newRow("empty remote folder: no site folder") << "E"
                                                             << "empty" << QStringList() << QStringList() << false;
        QTest::newRow("sub-folder listed, not fetched")
            << "W"
            << "withsub" << QStringList({"f.db", "sub"}) << QStringList({"W/f.db"}) << true;
        QTest::newRow("empty Nome: the executable's folder")
            << ""
            << "/b/" << QStringList({"logdb_b1.db"}) << QStringList({"logdb_b1.db"}) << true;
    }
    void siteFolders()
    {
        QFETCH(QString, nome);
        QFETCH(QString, cartella);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, fetched);
        QFETCH(bool, siteFolder);
        Client c;
        c.fetcher.visit(site(nome, cartella));
        c.listing.sort();
        QCOMPARE(c.listing, listed);
        QCOMPARE(QFileInfo::exists(c.local(nome)), siteFolder);
        QStringList got;
        for (QDirIterator it(c.bin(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            got << QDir(c.bin()).relativeFilePath(it.next());
        got = withoutProgramFiles(got);
        got.sort();
        QCOMPARE(got, fetched);
    }

    void namesWithSeparatorsSkipped()
    {
        SftpTestServer::Options o;
        // Made-up entries that the server lists next to the real file. Both a slash and a
        // backslash count as separators, even though Linux would allow the backslash in a file
        // name.
        o.extraNames = {QStringLiteral("up/../escape.db"), QStringLiteral("..\\win.db")};
        auto odd = startServer(o);
        Client c;
        // The names with separators still reach the listing; they are only left out of the
        // download, and the ordinary file beside them is fetched as usual.
        const SiteResult r = c.fetcher.visit(site(QStringLiteral("B"), QStringLiteral("b"), odd->port()));
        QVERIFY(c.listing.contains(QStringLiteral("up/../escape.db")));
        QVERIFY(c.listing.contains(QStringLiteral("..\\win.db")));
        QCOMPARE(int(r.fetched.size()), 1);
        QCOMPARE(r.fetched[0].name, QStringLiteral("logdb_b1.db"));
        QVERIFY(!QFileInfo::exists(c.dir.filePath(QStringLiteral("escape.db"))));
    }

    // Servers and links as they are met in the field, one row each. Every
    // file that ends up under its final name is whole; no temporary file stays.
    void realServers_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<SftpTestServer::Options>("server");
        QTest::addColumn<int>("idleSeconds");
        QTest::addColumn<qint64>("maxFileBytes");   // 0: the program's own
        QTest::addColumn<qint64>("minFreeFromNow"); // 0: the program's own; else the free space now plus this
        QTest::addColumn<QStringList>("fetched");   // escaped names, sorted
        QTest::addColumn<QStringList>("skipped");   // "name: part of the reason", sorted
        QTest::addColumn<QString>("failure");       // part of the error that ends the visit, empty when none
        QTest::addColumn<int>("minFreePercent");    // of the file system, the program's own 5 unless set
        QTest::addColumn<int>("slowSeconds");       // the too-slow rule's window, 0: the program's own
        QTest::addColumn<QString>("during"); // what happens to the remote f.db while it arrives: shrink, grow, touch

        const auto opts = [](auto set) {
            SftpTestServer::Options o;
            set(o);
            return o;
        };
        const QStringList big{"big.db"}, a{"logdb_a1.db", "logdb_a2.db"}, none;
        QTest::newRow("replies capped at 32 KiB") << "big" << opts([](auto &o) { o.maxRead = 32 * 1024; }) << 5 << 0LL
                                                  << 0LL << big << none << "" << 5 << 0 << QString();
        QTest::newRow("replies capped at 60 KiB") << "big" << opts([](auto &o) { o.maxRead = 60 * 1024; }) << 5 << 0LL
                                                  << 0LL << big << none << "" << 5 << 0 << QString();
        QTest::newRow("replies capped at 1000 bytes") << "a" << opts([](auto &o) { o.maxRead = 1000; }) << 5 << 0LL
                                                      << 0LL << a << none << "" << 5 << 0 << QString();
        QTest::newRow("one short reply mid-file") << "big" << opts([](auto &o) { o.shortReadAt = 1000000; }) << 5 << 0LL
                                                  << 0LL << big << none << "" << 5 << 0 << QString();
        // One reply takes four seconds to trickle in; two seconds of silence would end it
        // (that much room, so a busy test machine pausing a process does not look like a silent link).
        QTest::newRow("slow link, bytes flowing") << "slow" << opts([](auto &o) { o.rate = 2000; }) << 2 << 0LL << 0LL
                                                  << QStringList{"slow.db"} << none << "" << 5 << 0 << QString();
        QTest::newRow("link dies mid-file") << "big" << opts([](auto &o) { o.stallAfter = 1 << 20; }) << 1 << 0LL << 0LL
                                            << none << none << "non risponde" << 5 << 0 << QString();
        QTest::newRow("endless file cut at the size limit, the visit goes on")
            << "b" << opts([](auto &o) { o.endless = QStringLiteral("endless.db"); }) << 5 << (1LL << 20) << 0LL
            << QStringList{"logdb_b1.db"} << QStringList{"endless.db: supera 1 MiB"} << "" << 5 << 0 << QString();
        // Alone in its folder: other programs writing meanwhile may take the
        // room of any file after it too. The size limit only keeps a wrong
        // result from taking long.
        QTest::newRow("disk filling while the file grows")
            << "empty" << opts([](auto &o) { o.endless = QStringLiteral("endless.db"); }) << 5 << (512LL << 20)
            << -(4LL << 20) << none << QStringList{"endless.db: liberi sul disco: interrotto"} << "" << 100 << 0
            << QString();
        QTest::newRow("no room before the file")
            << "a" << SftpTestServer::Options() << 5 << 0LL << (1LL << 40) << none
            << QStringList{"logdb_a1.db: liberi sul disco", "logdb_a2.db: liberi sul disco"} << "" << 100 << 0
            << QString();
        // The floor is the smaller of 500 MB and 5 % of the disk: one far above
        // the free space, but a share of the disk below it, still fetches.
        QTest::newRow("floor: the smaller of the cap and a share of the disk")
            << "a" << SftpTestServer::Options() << 5 << 0LL << (1LL << 40) << a << none << "" << 5 << 0 << QString();
        QTest::newRow("an empty name in the listing, the visit goes on")
            << "a" << opts([](auto &o) { o.extraNames = {QString()}; }) << 5 << 0LL << 0LL << a
            << QStringList{": vuoto"} << "" << 5 << 0 << QString();
        // Fewer than 64 KiB in the window: the file ends as too slow, and the
        // visit goes on over a new connection (the slow file takes 10 s at
        // the least, the tiny one a fraction of the 3 s window).
        QTest::newRow("too slow for the window, the visit goes on")
            << "slowmix" << opts([](auto &o) { o.rate = 2000; }) << 5 << 0LL << 0LL << QStringList{"tiny.db"}
            << QStringList{"slow.db: troppo lento"} << "" << 5 << 3 << QString();
        // The remote file changes under the transfer: whatever arrived is no
        // version of it.
        for (const char *during : {"shrink", "grow", "touch"})
            QTest::newRow(qPrintable(QStringLiteral("remote file changed while it arrives: ") + QLatin1String(during)))
                << QString::fromLatin1(during) << SftpTestServer::Options() << 5 << 0LL << 0LL << none
                << QStringList{"f.db: cambiato durante lo scarico"} << "" << 5 << 0 << QString::fromLatin1(during);
        const QString tooLong = QString(300, QLatin1Char('n')) + QStringLiteral(".db");
        QTest::newRow("odd names and links") << "odd" << opts([&](auto &o) { o.extraNames = {tooLong}; }) << 5 << 0LL
                                             << 0LL << QStringList{QStringLiteral("caff\u00e8.db"), "link_file.db"}
                                             << QStringList{"a\\nb.db: controllo", "broken.db: collegamento",
                                                            "caff\\xe8.db: codifica", tooLong + ": lungo"}
                                             << "" << 5 << 0 << QString();
    }
    void realServers()
    {
        QFETCH(QString, folder);
        QFETCH(SftpTestServer::Options, server);
        QFETCH(int, idleSeconds);
        QFETCH(qint64, maxFileBytes);
        QFETCH(qint64, minFreeFromNow);
        QFETCH(QStringList, fetched);
        QFETCH(QStringList, skipped);
        QFETCH(QString, failure);
        QFETCH(int, minFreePercent);
        QFETCH(int, slowSeconds);
        QFETCH(QString, during);
        server.hostKey = base_.filePath(QStringLiteral("hostkey_misbehaving"));
        auto srv = startServer(server);
        Client c;
        Timeouts t{5, idleSeconds};
        if (slowSeconds) t.slowWindowSeconds = slowSeconds;
        c.fetcher.setTimeouts(t);
        Limits limits;
        if (maxFileBytes) limits.maxFileBytes = maxFileBytes;
        if (minFreeFromNow) limits.minFreeBytes = freeBytes(c.bin()) + minFreeFromNow;
        limits.minFreePercent = minFreePercent;
        c.fetcher.setLimits(limits);
        if (!during.isEmpty()) {
            // A file of its own for the row, changed once a quarter of it is in.
            const QString f = remote(folder + QStringLiteral("/f.db"));
            QVERIFY(writeFile(f, randomBytes(4 << 20)));
            c.progress = [f, during, done = false](const Progress &p) mutable {
                if (done || p.fileBytes < (1 << 20)) return;
                done = true;
                QFile file(f);
                if (during == QLatin1String("shrink")) file.resize(10000);
                if (during == QLatin1String("grow") && file.open(QIODevice::Append)) file.write(randomBytes(100000));
                if (during == QLatin1String("touch") && file.open(QIODevice::ReadWrite))
                    file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(3600),
                                     QFileDevice::FileModificationTime);
            };
        }
        QStringList reported;
        c.fetcher.onSkipped = [&](const SkippedFile &f) { reported << f.name + QStringLiteral(": ") + f.reason; };

        QString error;
        SiteResult r;
        try {
            r = c.fetcher.visit(site(QStringLiteral("S"), folder, srv->port()));
        } catch (const ConnectError &e) {
            QFAIL(qPrintable(e.reason()));
        } catch (const UserError &e) {
            error = e.text();
        }
        if (failure.isEmpty()) QVERIFY2(error.isEmpty(), qPrintable(error));
        else QVERIFY2(error.contains(failure), qPrintable(error));

        const QString dir = c.local(QStringLiteral("S"));
        const QStringList got = filesIn(dir);
        QCOMPARE(got, fetched);
        for (const QString &name : got)
            QVERIFY2(readAll(dir + QLatin1Char('/') + name) == readAll(remote(folder + QLatin1Char('/') + name)),
                     qPrintable(name));
        reported.sort();
        QCOMPARE(reported.size(), skipped.size());
        for (int i = 0; i < skipped.size(); ++i) {
            const QString name = skipped[i].section(QStringLiteral(": "), 0, 0);
            const QString why = skipped[i].section(QStringLiteral(": "), 1);
            QVERIFY2(reported[i].startsWith(name + QStringLiteral(": ")) && reported[i].contains(why),
                     qPrintable(reported[i]));
        }
        if (error.isEmpty()) QCOMPARE(int(r.skipped.size()), skipped.size());
        QVERIFY(leftovers(dir).isEmpty());
    }

    void freeSpaceFloorRule_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("floor");
        QTest::newRow("20 MB disk: 5 %") << 20LL * 1000 * 1000 << 1000LL * 1000;
        QTest::newRow("large disk: 500 MB") << (1LL << 40) << 500LL * 1000 * 1000;
        QTest::newRow("size unknown: 500 MB") << -1LL << 500LL * 1000 * 1000;
    }
    void freeSpaceFloorRule()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, floor);
        QCOMPARE(freeSpaceFloor(Limits(), total), floor);
    }

    void reservedLocalNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("reserved");
        QTest::newRow("lock file") << QByteArray(kLockFileName) << true;
        QTest::newRow("manifest") << QByteArray(kManifestFileName) << true;
        QTest::newRow("qt.conf") << QByteArray("qt.conf") << true;
        QTest::newRow("QT.CONF") << QByteArray("QT.CONF") << true;
        QTest::newRow("log file") << QByteArray("logdb1.db") << false;
        QTest::newRow("qt.conf with a suffix") << QByteArray("qt.conf.db") << false;
    }
    void reservedLocalNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, reserved);
        QCOMPARE(isReservedLocalName(name), reserved);
    }

    // The manifest's journal: the last line of a name counts, a line that is
    // not one (cut short by a crash, damaged) is passed over.
    void manifestJournal()
    {
        QTemporaryDir d;
        QVERIFY(writeFile(d.filePath(QLatin1String(kManifestFileName)),
                          "10 100 a.db\n20 200 a.db\nx y b.db\n5 50 with blank.db\n30 300 cut.d"));
        {
            FetchManifest m(d.path());
            QCOMPARE(m.find("a.db").size, 20);
            QCOMPARE(m.find("a.db").mtime, 200);
            QVERIFY(!m.contains("b.db"));
            QVERIFY(!m.contains("cut.d"));
            QCOMPARE(m.find("with blank.db").size, 5);
            m.record("new.db", {7, 70});
            m.sync();
        }
        FetchManifest again(d.path());
        QCOMPARE(again.find("new.db").mtime, 70);
        QCOMPARE(again.find("a.db").size, 20);
        // Larger or modified later is a change; smaller and older is not.
        QVERIFY(FetchManifest::changedSince({20, 200}, {21, 200}));
        QVERIFY(FetchManifest::changedSince({20, 200}, {20, 201}));
        QVERIFY(!FetchManifest::changedSince({20, 200}, {20, 200}));
        QVERIFY(!FetchManifest::changedSince({20, 200}, {10, 100}));
    }

    // A log still being written is fetched again once it has grown or
    // changed, and the new copy replaces the old only when whole; an
    // unchanged file is not fetched again, nor is a local file the program
    // did not fetch.
    void changedFilesFetchedAgain()
    {
        Client c;
        const QString log = remote(QStringLiteral("growing/log.db")), same = remote(QStringLiteral("growing/same.db")),
                      hand = remote(QStringLiteral("growing/hand.db"));
        QVERIFY(writeFile(log, "first part"));
        QVERIFY(writeFile(same, "same"));
        QVERIFY(writeFile(hand, "the server's copy"));
        QVERIFY(writeFile(c.local(QStringLiteral("G/hand.db")), "put by hand"));
        const Site s = site(QStringLiteral("G"), QStringLiteral("growing"));
        const auto names = [](const SiteResult &r) {
            QStringList n;
            for (const FetchedFile &f : r.fetched) n << f.name;
            n.sort();
            return n;
        };
        QCOMPARE(names(c.fetcher.visit(s)), QStringList({"log.db", "same.db"}));

        QFile f(log);
        QVERIFY(f.open(QIODevice::Append));
        f.write(randomBytes(200 * 1024));
        f.close();
        QVERIFY(writeFile(hand, "the server's copy, grown since"));
        QCOMPARE(names(c.fetcher.visit(s)), QStringList({"log.db"}));
        QCOMPARE(readAll(c.local(QStringLiteral("G/log.db"))), readAll(log));
        QCOMPARE(readAll(c.local(QStringLiteral("G/hand.db"))), QByteArray("put by hand"));

        // Same size, modified later: a rewritten file.
        QVERIFY(writeFile(same, "SAME"));
        QFile sf(same);
        QVERIFY(sf.open(QIODevice::ReadWrite));
        sf.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime);
        sf.close();
        QCOMPARE(names(c.fetcher.visit(s)), QStringList({"same.db"}));
        QCOMPARE(readAll(c.local(QStringLiteral("G/same.db"))), QByteArray("SAME"));
        QVERIFY(c.fetcher.visit(s).fetched.empty());
        QVERIFY(leftovers(c.local(QStringLiteral("G"))).isEmpty());
    }

    void secondVisitOfASiteIsBusy()
    {
        Client c;
        QVERIFY(QDir().mkpath(c.local(QStringLiteral("L"))));
        {
            // Another visit of the site holds it.
            SiteLock other(c.local(QStringLiteral("L")));
            QVERIFY(!other.busy());
            QVERIFY(SiteLock(c.local(QStringLiteral("L"))).busy());
            try {
                c.fetcher.visit(site(QStringLiteral("L"), QStringLiteral("b")));
                QFAIL("a busy site is not visited");
            } catch (const SiteBusy &e) {
                QVERIFY2(e.text().contains(QStringLiteral("già in corso")), qPrintable(e.text()));
            }
            QCOMPARE(filesIn(c.local(QStringLiteral("L"))), QStringList());
        }
        QCOMPARE(int(c.fetcher.visit(site(QStringLiteral("L"), QStringLiteral("b"))).fetched.size()), 1);
    }

    // Each file is said to be fetched the moment it has its final name, not
    // when the next one is in: checked while the second file arrives.
    void fetchedSaidWhenNamed()
    {
        QVERIFY(writeFile(remote(QStringLiteral("pair/one.db")), randomBytes(1 << 20)));
        QVERIFY(writeFile(remote(QStringLiteral("pair/two.db")), randomBytes((1 << 20) + 1)));
        SftpTestServer::Options o;
        o.hostKey = base_.filePath(QStringLiteral("hostkey_pair"));
        o.readDelayMs = 10;
        auto srv = startServer(o);
        Client c;
        std::mutex m;
        QStringList said;
        bool wholeWhenSaid = true;
        c.fetcher.onFetched = [&](const FetchedFile &f) {
            std::lock_guard<std::mutex> l(m);
            said << f.name;
            wholeWhenSaid = wholeWhenSaid && readAll(f.path) == readAll(remote(QStringLiteral("pair/") + f.name));
        };
        bool checked = false, saidBeforeSecond = false;
        c.progress = [&](const Progress &p) {
            if (checked || p.filesFetched != 1 || p.fileBytes < (1 << 19)) return;
            checked = true;
            for (int i = 0; i < 200 && !saidBeforeSecond; ++i) {
                {
                    std::lock_guard<std::mutex> l(m);
                    saidBeforeSecond = said.size() == 1;
                }
                if (!saidBeforeSecond) QThread::msleep(50);
            }
        };
        c.fetcher.visit(site(QStringLiteral("P"), QStringLiteral("pair"), srv->port()));
        QVERIFY(checked);
        QVERIFY(saidBeforeSecond);
        QVERIFY(wholeWhenSaid);
        QCOMPARE(said.size(), 2);
    }

    // A server that takes public keys only: with no stored password the
    // user's agent (or default keys) log in; otherwise the methods offered are named.
    void keyLogin_data()
    {
        QTest::addColumn<bool>("keyInAgent");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusal"); // empty: logs in
        QTest::newRow("no password, key in the agent") << true << ""
                                                       << "";
        QTest::newRow("no password, no key the server takes") << false << ""
                                                              << "il server offre: publickey";
        QTest::newRow("a password, keys only") << true << "secret"
                                               << "non accetta password; offre: publickey";
    }
    void keyLogin()
    {
        QFETCH(bool, keyInAgent);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        Client c;
        const QString key = c.dir.filePath(QStringLiteral("user_key")), stranger = c.dir.filePath(QStringLiteral("k2"));
        newPublicKey(key, QStringLiteral("ed25519"));
        newPublicKey(stranger, QStringLiteral("ed25519"));
        SftpTestServer::Options o;
        o.hostKey = base_.filePath(QStringLiteral("hostkey_keys"));
        o.noPassword = true;
        o.authorizedKeys = key + QStringLiteral(".pub");
        auto srv = startServer(o);
        Agent agent(c.dir.path());
        QVERIFY(agent.add(keyInAgent ? key : stranger));
        const QByteArray before = qgetenv("SSH_AUTH_SOCK");
        qputenv("SSH_AUTH_SOCK", QFile::encodeName(agent.socket));
        Site s = site(QStringLiteral("K"), QStringLiteral("b"), srv->port());
        s.password = password;
        QString reason;
        try {
            c.fetcher.visit(s);
        } catch (const ConnectError &e) {
            reason = e.reason();
        }
        if (before.isEmpty()) qunsetenv("SSH_AUTH_SOCK");
        else qputenv("SSH_AUTH_SOCK", before);
        if (refusal.isEmpty()) QVERIFY2(reason.isEmpty(), qPrintable(reason));
        else QVERIFY2(reason.contains(refusal), qPrintable(reason));
        QCOMPARE(QFileInfo::exists(c.local(QStringLiteral("K/logdb_b1.db"))), refusal.isEmpty());
    }

    // keyboard-interactive: the password answers a hidden password prompt
    // only; any other question stops the login and is named.
    void keyboardInteractive_data()
    {
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<QString>("refusal"); // empty: logs in
        QTest::newRow("one password prompt") << QStringList{"Password: "} << "";
        QTest::newRow("password and a second factor")
            << QStringList{"Password: ", "Verification code: "} << "il server chiede altro: Verification code:";
        QTest::newRow("no password asked") << QStringList{"Codice OTP: "} << "il server chiede altro: Codice OTP:";
    }
    void keyboardInteractive()
    {
        QFETCH(QStringList, prompts);
        QFETCH(QString, refusal);
        SftpTestServer::Options o;
        o.hostKey = base_.filePath(QStringLiteral("hostkey_kbd"));
        o.kbdint = prompts;
        auto srv = startServer(o);
        Client c;
        QString reason;
        try {
            c.fetcher.visit(site(QStringLiteral("I"), QStringLiteral("b"), srv->port()));
        } catch (const ConnectError &e) {
            reason = e.reason();
        }
        if (refusal.isEmpty()) QVERIFY2(reason.isEmpty(), qPrintable(reason));
        else QCOMPARE(reason, refusal);
        QCOMPARE(QFileInfo::exists(c.local(QStringLiteral("I/logdb_b1.db"))), refusal.isEmpty());
    }

    void siteNameLeadingOutsideRefused_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::newRow("parent") << "..";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("climbing") << "../up";
    }
    // The site name becomes a folder name below the executable's folder, so a name that is a
    // parent reference or holds a separator is refused as a whole, without trying to clean it up.
    void siteNameLeadingOutsideRefused()
    {
        QFETCH(QString, nome);
        Client c;
        QVERIFY_THROWS_EXCEPTION(SiteRefused, c.fetcher.visit(site(nome, QStringLiteral("b"))));
        QVERIFY(c.fingerprintsAsked.isEmpty()); // refused before connecting
        QVERIFY(QDir(c.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() == 1); // bin only
        QVERIFY(QDir(c.bin()).isEmpty());
    }

    void hostKeys_data()
    {
        QTest::addColumn<QString>("recorded"); // "", "same", "changed", "otherType"
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("asked");
        QTest::newRow("unknown, accepted") << "" << true << true << true;
        QTest::newRow("unknown, refused") << "" << false << false << true;
        QTest::newRow("recorded and equal") << "same" << false << true << false;
        QTest::newRow("changed") << "changed" << true << false << false;
        QTest::newRow("other key type") << "otherType" << true << false << false;
        QTest::newRow("revoked, accepting new keys") << "revoked" << true << false << false;
    }
    void hostKeys()
    {
        QFETCH(QString, recorded);
        QFETCH(bool, answer);
        QFETCH(bool, connects);
        QFETCH(bool, asked);
        Client c;
        c.acceptKeys = answer;
        const QString hostPort = QStringLiteral("[127.0.0.1]:%1 ").arg(server_->port());
        QString key;
        if (recorded == QLatin1String("same")) key = server_->publicKey();
        if (recorded == QLatin1String("changed"))
            key = newPublicKey(c.dir.filePath(QStringLiteral("other_ed")), QStringLiteral("ed25519"));
        if (recorded == QLatin1String("otherType"))
            key = newPublicKey(c.dir.filePath(QStringLiteral("other_rsa")), QStringLiteral("rsa"));
        if (recorded == QLatin1String("revoked")) {
            // For every host: libssh itself passes over such lines.
            QVERIFY(writeFile(c.knownHosts(), ("@revoked * " + server_->publicKey() + QLatin1Char('\n')).toLatin1()));
        } else if (!key.isEmpty()) {
            QVERIFY(writeFile(c.knownHosts(), (hostPort + key + QLatin1Char('\n')).toLatin1()));
        }
        const QByteArray before = readAll(c.knownHosts());

        bool ok = true;
        try {
            c.fetcher.visit(site(QStringLiteral("B"), QStringLiteral("b")));
        } catch (const ConnectError &e) {
            ok = false;
            QCOMPARE(e.text(), QStringLiteral("Errore nel collegamento al sito Ftp: 127.0.0.1"));
            // Refused for the key, not for anything else.
            QVERIFY2(e.reason().contains(QStringLiteral("chiave")), qPrintable(e.reason()));
        }
        QCOMPARE(ok, connects);
        QCOMPARE(QFileInfo::exists(c.local(QStringLiteral("B/logdb_b1.db"))), connects);
        QCOMPARE(c.fingerprintsAsked.size(), asked ? 1 : 0);
        if (asked) QCOMPARE(c.fingerprintsAsked[0], fingerprintOf(server_->options().hostKey + QStringLiteral(".pub")));
        if (asked && answer) {
            // Recorded in OpenSSH's format, and trusted from now on; the store
            // and its folder are the user's alone.
            QVERIFY(QString::fromLatin1(readAll(c.knownHosts())).contains(hostPort + server_->publicKey()));
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(c.knownHosts()).constData(), &st) == 0);
            QCOMPARE(int(st.st_mode & 0777), 0600);
            QVERIFY(::stat(QFile::encodeName(QFileInfo(c.knownHosts()).absolutePath()).constData(), &st) == 0);
            QCOMPARE(int(st.st_mode & 0777), 0700);
            c.fingerprintsAsked.clear();
            c.fetcher.visit(site(QStringLiteral("B2"), QStringLiteral("b")));
            QVERIFY(c.fingerprintsAsked.isEmpty());
        } else {
            QCOMPARE(readAll(c.knownHosts()), before);
        }
    }

    void login_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("connects");
        QTest::newRow("as given") << "127.0.0.1"
                                  << "glace"
                                  << "secret" << true;
        // Blanks and tabs around host, user and password are dropped for the login, but one inside
        // the password is part of it: "sec ret" does not match "secret".
        QTest::newRow("blanks around") << " 127.0.0.1 "
                                       << "glace\t"
                                       << " secret  " << true;
        QTest::newRow("wrong password") << "127.0.0.1"
                                        << "glace"
                                        << "secre" << false;
        QTest::newRow("wrong user") << "127.0.0.1"
                                    << "other"
                                    << "secret" << false;
        QTest::newRow("inner blank kept") << "127.0.0.1"
                                          << "glace"
                                          << "sec ret" << false;
    }
    void login()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, connects);
        Client c;
        Site s = site(QStringLiteral("B"), QStringLiteral("b"));
        s.host = host;
        s.user = user;
        s.password = password;
        try {
            c.fetcher.visit(s);
            QVERIFY(connects);
        } catch (const ConnectError &e) {
            QVERIFY2(!connects, qPrintable(e.reason()));
            QCOMPARE(e.text(), QStringLiteral("Errore nel collegamento al sito Ftp: ") + host);
            // The reason is text a user may see or pass on, so the password must not be quoted in
            // it.
            QVERIFY(!e.reason().contains(password));
        }
    }

    void unreachable()
    {
        // The port was free a moment ago and nothing listens on it, so the connection is refused
        // at once and no timeout has to run out.
        const int port = gl::test::freeLoopbackPort();
        QVERIFY(port > 0);
        Client c;
        QVERIFY_THROWS_EXCEPTION(ConnectError, c.fetcher.visit(site(QStringLiteral("B"), QStringLiteral("b"), port)));
    }

    void killedMidFileLeavesNothingAndRerunCompletes()
    {
        SftpTestServer::Options o;
        o.hostKey = base_.filePath(QStringLiteral("hostkey_big"));
        o.readDelayMs = 20; // slow enough that the kill lands mid-file
        auto slow = startServer(o);
        Client c;
        bool killed = false;
        c.progress = [&](const Progress &p) {
            // Strikes once more than 512 KiB of the 6 MiB have arrived. The flag keeps later
            // progress calls from killing again.
            if (!killed && p.file == QLatin1String("big.db") && p.fileBytes > 512 * 1024) {
                killed = true;
                slow->kill();
            }
        };
        const Site s = site(QStringLiteral("K"), QStringLiteral("big"), slow->port());
        bool failed = false;
        try {
            c.fetcher.visit(s);
        } catch (const ConnectError &) {
            // The login had succeeded, so a link lost during the transfer has to be reported as
            // another kind of error than a failed connection.
            QFAIL("a broken transfer is not a connection failure");
        } catch (const UserError &) {
            failed = true;
        }
        QVERIFY(killed);
        QVERIFY(failed);
        QVERIFY(!QFileInfo::exists(c.local(QStringLiteral("K/big.db"))));
        QVERIFY(leftovers(c.local(QStringLiteral("K"))).isEmpty());
        QVERIFY(c.fetcher.connected()); // closed by the next visit

        // The port outlives the killed process and is given to the new server together with the
        // same host key. That way both the Site and the recorded known_hosts entry still fit.
        o.port = slow->port();
        o.readDelayMs = 0;
        auto again = startServer(o);
        c.progress = nullptr;
        const SiteResult r = c.fetcher.visit(s);
        QCOMPARE(int(r.fetched.size()), 1);
        // Compares the finished file with the remote one, which shows that the second run did not
        // build on a damaged part.
        QCOMPARE(gl::test::fileHash(c.local(QStringLiteral("K/big.db"))),
                 gl::test::fileHash(remote(QStringLiteral("big/big.db"))));
    }

    void silentServerTimesOut_data()
    {
        QTest::addColumn<QString>("stall");
        QTest::addColumn<bool>("connectionError");
        // Without a banner there is no SSH session yet, so this counts as a failed connection. The
        // other two stall after the login and are ordinary errors of the visit.
        QTest::newRow("no SSH banner") << "banner" << true;
        QTest::newRow("opendir unanswered") << "opendir" << false;
        QTest::newRow("read unanswered") << "read" << false;
    }
    void silentServerTimesOut()
    {
        QFETCH(QString, stall);
        QFETCH(bool, connectionError);
        SftpTestServer::Options o;
        o.stall = stall;
        auto silent = startServer(o);
        Client c;
        // Short limits for connecting and for silence, so each row gives up after about two
        // seconds.
        c.fetcher.setTimeouts({2, 2});
        bool connErr = false, otherErr = false;
        try {
            c.fetcher.visit(site(QStringLiteral("S"), QStringLiteral("b"), silent->port()));
        } catch (const ConnectError &) {
            connErr = true;
        } catch (const UserError &e) {
            otherErr = true;
            QVERIFY2(e.text().contains(QStringLiteral("non risponde")), qPrintable(e.text()));
        }
        // Together these two checks demand exactly one error of the expected kind; a visit that
        // returned normally would leave both flags false and fail one of them.
        QCOMPARE(connErr, connectionError);
        QCOMPARE(otherErr, !connectionError);
        QVERIFY(!QFileInfo::exists(c.local(QStringLiteral("S/logdb_b1.db"))));
        QVERIFY(leftovers(c.local(QStringLiteral("S"))).isEmpty());
        // The next visit starts over on a fresh connection.
        c.fetcher.visit(site(QStringLiteral("S"), QStringLiteral("b")));
        // The same Client succeeds against the shared server, so the timeout left nothing behind
        // that blocks later visits.
        QVERIFY(QFileInfo::exists(c.local(QStringLiteral("S/logdb_b1.db"))));
    }

    void otherErrors_data()
    {
        QTest::addColumn<QString>("cartella");
        QTest::addColumn<bool>("missingParent");
        QTest::newRow("remote folder missing") << "/nowhere" << false;
        QTest::newRow("site folder's parent missing") << "/b" << true;
    }
    void otherErrors()
    {
        QFETCH(QString, cartella);
        QFETCH(bool, missingParent);
        Client c;
        // Points the sites root at a folder that does not exist. Only the site folder itself may
        // be created, not the folders above it, so the visit has to fail.
        if (missingParent) c.fetcher.setSitesRoot(c.dir.filePath(QStringLiteral("no/such/bin")));
        try {
            c.fetcher.visit(site(QStringLiteral("X"), cartella));
            QFAIL("the visit should fail");
        } catch (const ConnectError &) {
            QFAIL("not a connection failure");
        } catch (const UserError &e) {
            QVERIFY(!e.text().isEmpty());
        }
        QVERIFY(!QFileInfo::exists(c.dir.filePath(QStringLiteral("no/such/bin/X"))));
        // Both errors come up after the login, and the connection stays open until the next visit.
        QVERIFY(c.fetcher.connected());
    }
};

// Runs the cases with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSftp)
#include "test_sftp.moc"
