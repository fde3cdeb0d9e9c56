// The site list and the SFTP download against a real SSH/SFTP server on
// 127.0.0.1 (tests/remote/sftp_server.py, started by the fixture).
#include "SftpDownload.h"
#include "RemoteTestHelpers.h"
#include "SftpServerFixture.h"
#include "SiteList.h"
#include "Sqlite.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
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

// Temporary files a download may leave behind in a folder.
QStringList leftovers(const QString &dir)
{
    // The names start with a dot, so without QDir::Hidden the list would be empty whatever was
    // left there. A folder that does not exist gives an empty list too.
    return QDir(dir).entryList({QStringLiteral(".glacelog-*")}, QDir::Files | QDir::Hidden);
}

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

// Cases share one well-behaved server and the remote tree that initTestCase builds. A case that
// needs odd behaviour starts a server of its own over the same tree, and each case uses a new
// Client, so no downloaded file or recorded host key passes from one to the next.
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
        // Sends the standard paths to test locations, so nothing here reads or writes the real
        // user's configuration.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(base_.isValid());
        QVERIFY(writeFile(remote(QStringLiteral("a/logdb_a1.db")), "remote a1"));
        // The odd length, 307207 bytes, is no multiple of a usual block size, so the last read of
        // this file comes back shorter than the others.
        QVERIFY(writeFile(remote(QStringLiteral("a/logdb_a2.db")), randomBytes(300 * 1024 + 7)));
        QVERIFY(writeFile(remote(QStringLiteral("b/logdb_b1.db")), "remote b1"));
        QVERIFY(QDir().mkpath(remote(QStringLiteral("empty"))));
        QVERIFY(writeFile(remote(QStringLiteral("withsub/f.db")), "f"));
        QVERIFY(writeFile(remote(QStringLiteral("withsub/sub/inner.db")), "inner"));
        QVERIFY(writeFile(remote(QStringLiteral("big/big.db")), randomBytes(6 * 1024 * 1024)));
        // At the 2000 bytes a second of the slow-link row, 8000 bytes take four seconds.
        QVERIFY(writeFile(remote(QStringLiteral("slow/slow.db")), randomBytes(8000)));
        // Names a real server may list: bytes that are not UTF-8, a newline,
        // valid UTF-8 beyond ASCII, links to a folder, to a file and to nothing.
        const QString odd = remote(QStringLiteral("odd"));
        QVERIFY(QDir().mkpath(odd + QStringLiteral("/sub")));
        // The byte e8 is an accented e in Latin-1, but in UTF-8 it would have to open a sequence
        // of three bytes, so followed by a dot it is invalid.
        QVERIFY(writeRawName(odd, "caff\xe8.db", "latin-1 name"));
        QVERIFY(writeRawName(odd, "a\nb.db", "newline"));
        QVERIFY(writeRawName(odd, "caff\xc3\xa8.db", randomBytes(70 * 1024)));
        // Link targets are relative, so they resolve inside the odd folder itself.
        QVERIFY(::symlink("sub", QFile::encodeName(odd + QStringLiteral("/link_dir")).constData()) == 0);
        QVERIFY(::symlink("caff\xc3\xa8.db", QFile::encodeName(odd + QStringLiteral("/link_file.db")).constData()) ==
                0);
        QVERIFY(::symlink("nowhere.db", QFile::encodeName(odd + QStringLiteral("/broken.db")).constData()) == 0);
        server_ = startServer({});
    }
    void cleanupTestCase()
    {
        // The server goes first, so it no longer uses the tree when the file and then the
        // temporary folder are removed.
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
        // The site folder is made only when there is something to put in it. With an empty Nome
        // the path is the executable's folder itself, which exists anyway, so that row expects
        // true.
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
        // Walks everything below bin, hidden files included, so a file written to a wrong place or
        // a forgotten temporary one breaks the comparison.
        for (QDirIterator it(c.bin(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            got << QDir(c.bin()).relativeFilePath(it.next());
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

        // Builds default options and lets the row change the field it is about, so that each row
        // stays one expression.
        const auto opts = [](auto set) {
            SftpTestServer::Options o;
            set(o);
            return o;
        };
        const QStringList big{"big.db"}, a{"logdb_a1.db", "logdb_a2.db"}, none;
        // The 6 MiB file needs at least 192 replies of 32 KiB. At 60 KiB it does not divide
        // evenly, so the last of 103 replies is a partial one. A client that took a short reply
        // for the end of the file would store a cut copy.
        QTest::newRow("replies capped at 32 KiB")
            << "big" << opts([](auto &o) { o.maxRead = 32 * 1024; }) << 5 << 0LL << 0LL << big << none << "";
        QTest::newRow("replies capped at 60 KiB")
            << "big" << opts([](auto &o) { o.maxRead = 60 * 1024; }) << 5 << 0LL << 0LL << big << none << "";
        QTest::newRow("replies capped at 1000 bytes")
            << "a" << opts([](auto &o) { o.maxRead = 1000; }) << 5 << 0LL << 0LL << a << none << "";
        // Offset 1000000 lies well inside the 6 MiB. One halved reply there leaves a gap that has
        // to be asked for again before the file is whole.
        QTest::newRow("one short reply mid-file")
            << "big" << opts([](auto &o) { o.shortReadAt = 1000000; }) << 5 << 0LL << 0LL << big << none << "";
        // One reply takes four seconds to trickle in; two seconds of silence would end it
        // (that much room, so a busy test machine pausing a process does not look like a silent link).
        QTest::newRow("slow link, bytes flowing") << "slow" << opts([](auto &o) { o.rate = 2000; }) << 2 << 0LL << 0LL
                                                  << QStringList{"slow.db"} << none << "";
        // Reads from 1 MiB on get no answer, so one second of silence ends the whole visit with an
        // error, and the part already received must not stay.
        QTest::newRow("link dies mid-file") << "big" << opts([](auto &o) { o.stallAfter = 1 << 20; }) << 1 << 0LL << 0LL
                                            << none << none << "non risponde";
        // With a limit of 1 MiB the endless file is given up and reported as skipped, but it is
        // not an error: the ordinary file in the same folder still arrives.
        QTest::newRow("endless file cut at the size limit, the visit goes on")
            << "b" << opts([](auto &o) { o.endless = QStringLiteral("endless.db"); }) << 5 << (1LL << 20) << 0LL
            << QStringList{"logdb_b1.db"} << QStringList{"endless.db: supera 1 MiB"} << "";
        // Alone in its folder: other programs writing meanwhile may take the
        // room of any file after it too. The size limit only keeps a wrong
        // result from taking long.
        QTest::newRow("disk filling while the file grows")
            << "empty" << opts([](auto &o) { o.endless = QStringLiteral("endless.db"); }) << 5 << (512LL << 20)
            << -(4LL << 20) << none << QStringList{"endless.db: liberi sul disco: interrotto"} << "";
        // Asks for 1 TiB more than is free, so each file is turned down before it starts and the
        // visit still ends without an error.
        QTest::newRow("no room before the file")
            << "a" << SftpTestServer::Options() << 5 << 0LL << (1LL << 40) << none
            << QStringList{"logdb_a1.db: liberi sul disco", "logdb_a2.db: liberi sul disco"} << "";
        // 303 characters, beyond the 255 bytes that Linux file systems usually allow for one name.
        const QString tooLong = QString(300, QLatin1Char('n')) + QStringLiteral(".db");
        // The link to a file is fetched as the contents of its target. The sub-folder and the link
        // to it are passed over without a report, so they are in neither list. The other four
        // entries are reported, each with its own reason and with unprintable bytes escaped.
        QTest::newRow("odd names and links") << "odd" << opts([&](auto &o) { o.extraNames = {tooLong}; }) << 5 << 0LL
                                             << 0LL << QStringList{QStringLiteral("caff\u00e8.db"), "link_file.db"}
                                             << QStringList{"a\\nb.db: controllo", "broken.db: collegamento",
                                                            "caff\\xe8.db: codifica", tooLong + ": lungo"}
                                             << "";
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
        // These servers use a host key file apart from the shared one. Each row has a new Client
        // with an empty store, which accepts the key.
        server.hostKey = base_.filePath(QStringLiteral("hostkey_misbehaving"));
        auto srv = startServer(server);
        Client c;
        c.fetcher.setTimeouts({5, idleSeconds});
        Limits limits;
        if (maxFileBytes) limits.maxFileBytes = maxFileBytes;
        // Measured here and not in the data function, because earlier rows and other programs
        // change the free space in the meantime.
        if (minFreeFromNow) limits.minFreeBytes = freeBytes(c.bin()) + minFreeFromNow;
        c.fetcher.setLimits(limits);
        QStringList reported;
        // Collected as they are reported, since r stays empty when the visit ends in an exception.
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
        // Hidden and System bring in temporary files and broken links as well, so anything beyond
        // the expected names fails the comparison.
        QStringList got = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
        got.sort();
        QCOMPARE(got, fetched);
        for (const QString &name : got)
            QVERIFY2(readAll(dir + QLatin1Char('/') + name) == readAll(remote(folder + QLatin1Char('/') + name)),
                     qPrintable(name));
        reported.sort();
        // The lengths are compared first because the loop indexes both lists by the same i.
        QCOMPARE(reported.size(), skipped.size());
        for (int i = 0; i < skipped.size(); ++i) {
            const QString name = skipped[i].section(QStringLiteral(": "), 0, 0);
            // Takes all that follows the first ": ", so a reason may hold the same separator:
            // "endless.db: liberi sul disco: interrotto" gives "liberi sul disco: interrotto".
            const QString why = skipped[i].section(QStringLiteral(": "), 1);
            QVERIFY2(reported[i].startsWith(name + QStringLiteral(": ")) && reported[i].contains(why),
                     qPrintable(reported[i]));
        }
        if (error.isEmpty()) QCOMPARE(int(r.skipped.size()), skipped.size());
        QVERIFY(leftovers(dir).isEmpty());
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
        // The user is asked only about a host with no recorded key. A recorded key that differs,
        // in value or in type, is refused without a question, which is why both of those rows
        // answer true and still do not connect.
        QTest::newRow("unknown, accepted") << "" << true << true << true;
        QTest::newRow("unknown, refused") << "" << false << false << true;
        QTest::newRow("recorded and equal") << "same" << false << true << false;
        QTest::newRow("changed") << "changed" << true << false << false;
        QTest::newRow("other key type") << "otherType" << true << false << false;
    }
    void hostKeys()
    {
        QFETCH(QString, recorded);
        QFETCH(bool, answer);
        QFETCH(bool, connects);
        QFETCH(bool, asked);
        Client c;
        c.acceptKeys = answer;
        // OpenSSH writes a host on a port other than 22 as [host]:port in known_hosts. The
        // trailing blank parts it from the key.
        const QString hostPort = QStringLiteral("[127.0.0.1]:%1 ").arg(server_->port());
        QString key;
        if (recorded == QLatin1String("same")) key = server_->publicKey();
        if (recorded == QLatin1String("changed"))
            key = newPublicKey(c.dir.filePath(QStringLiteral("other_ed")), QStringLiteral("ed25519"));
        if (recorded == QLatin1String("otherType"))
            key = newPublicKey(c.dir.filePath(QStringLiteral("other_rsa")), QStringLiteral("rsa"));
        // For an unknown host key stays empty and no store is written, so `before` is empty too.
        if (!key.isEmpty()) QVERIFY(writeFile(c.knownHosts(), (hostPort + key + QLatin1Char('\n')).toLatin1()));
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
        // Counts the questions, so a second prompt for the same key within one visit would be
        // noticed.
        QCOMPARE(c.fingerprintsAsked.size(), asked ? 1 : 0);
        if (asked) QCOMPARE(c.fingerprintsAsked[0], fingerprintOf(server_->options().hostKey + QStringLiteral(".pub")));
        if (asked && answer) {
            // Recorded in OpenSSH's format, and trusted from now on.
            QVERIFY(QString::fromLatin1(readAll(c.knownHosts())).contains(hostPort + server_->publicKey()));
            c.fingerprintsAsked.clear();
            // Another site name, B2, so the file is not there yet and the visit has a real
            // download to do over the recorded key.
            c.fetcher.visit(site(QStringLiteral("B2"), QStringLiteral("b")));
            QVERIFY(c.fingerprintsAsked.isEmpty());
        } else {
            // A refused, changed or already known key must leave the store byte for byte as it
            // was.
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
