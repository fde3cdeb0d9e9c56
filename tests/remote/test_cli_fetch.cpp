// glacelog-cli fetch against a real SSH/SFTP server on 127.0.0.1. The
// command runs from a copy in a temporary folder, since site folders go
// beside the executable, with its own configuration folder for the host keys.
#include "RemoteTestHelpers.h"
#include "SftpServerFixture.h"
#include "Sqlite.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using gl::test::readAll;
using gl::test::SftpTestServer;
using gl::test::writeFile;

namespace {

// What one run of the command left: status is -1 when the process crashed or was killed by a
// signal, out holds the non-empty lines of standard output, err the whole error output.
struct Run {
    int status = -1;
    QStringList out;
    QString err;
};

} // namespace

class TestCliFetch : public QObject {
    Q_OBJECT

    QTemporaryDir base_;
    std::unique_ptr<SftpTestServer> server_;

    QString bin() const { return base_.filePath(QStringLiteral("bin")); }
    QString config() const { return base_.filePath(QStringLiteral("config")); }

    // Runs the copied command with "fetch" put before args. The configuration folder and the
    // working directory both lie under base_, so the run finds the reference database in work/ and
    // keeps its host keys apart from the real user's.
    Run cli(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(base_.filePath(QStringLiteral("work")));
        p.start(bin() + QStringLiteral("/glacelog-cli"), QStringList{QStringLiteral("fetch")} + args);
        p.waitForFinished(120000);
        Run r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(base_.isValid());
        QString err;
        server_ = gl::test::startTwoSiteServer(base_.path(), &err);
        QVERIFY2(server_, qPrintable(err));
        // A name that cannot be a file here: reported on one line, escaped.
        QVERIFY(writeFile(base_.filePath(QStringLiteral("root/b/two\nlines.db")), "x"));

        QVERIFY(QDir().mkpath(bin()));
        QVERIFY(QFile::copy(QStringLiteral(GLACELOG_CLI), bin() + QStringLiteral("/glacelog-cli")));
        QFile::setPermissions(bin() + QStringLiteral("/glacelog-cli"),
                              QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);

        gl::sql::Connection c;
        QDir().mkpath(base_.filePath(QStringLiteral("work")));
        gl::test::createReferenceDb(c, base_.filePath(QStringLiteral("work/Glacelog.db")));
        // Three sites on the one server: Bad differs from SiteA only by its name and password, so
        // its failure is a login failure, and SiteB gives its folder without the leading slash.
        // The port is known only once the server runs, so the rows are written after its start.
        c.exec(QStringLiteral("insert into ftp (Nome, Host, User, Password, Porta, Cartella) values "
                              "('SiteA', '127.0.0.1', 'glace', 'secret', %1, '/a'),"
                              "('Bad', '127.0.0.1', 'glace', 'wrong', %1, '/a'),"
                              "('SiteB', '127.0.0.1', 'glace', 'secret', %1, 'b')")
                   .arg(server_->port()));
    }
    void cleanupTestCase() { server_.reset(); }

    // The cases build on each other: the first records nothing, the second the key.
    void unknownHostKeyRefusedWithoutTheFlag()
    {
        const Run r = cli({QStringLiteral("--site"), QStringLiteral("SiteA")});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("SHA256:")), qPrintable(r.err));
        // A refused key stops the visit before any file or known_hosts entry is written, though
        // the fingerprint is shown on the error output.
        QVERIFY(!QFileInfo::exists(bin() + QStringLiteral("/SiteA/logdb_a1.db")));
        QVERIFY(!QFileInfo::exists(config() + QStringLiteral("/Glacelog/known_hosts")));
    }

    void namedSitesWithTheFlag()
    {
        const Run r =
            cli({QStringLiteral("--site"), QStringLiteral("SiteA"), QStringLiteral("--accept-new-host-keys")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out.size(), 3); // two files, the totals
        // "a1" has 2 bytes and "a22" has 3, which makes the 5.
        QVERIFY(r.out.last().startsWith(QStringLiteral("fetched 2 files, 5 bytes")));
        QCOMPARE(readAll(bin() + QStringLiteral("/SiteA/logdb_a2.db")), QByteArray("a22"));
        QVERIFY(!QFileInfo::exists(bin() + QStringLiteral("/SiteB")));
        // The store the window uses too: the user's configuration folder.
        QVERIFY(readAll(config() + QStringLiteral("/Glacelog/known_hosts")).contains(server_->publicKey().toLatin1()));
    }

    void allSitesGoOnAfterAFailure()
    {
        // Without --site every row of the table is visited: SiteA has nothing new, Bad fails to
        // log in, SiteB still gets its turn, and the one failure makes the exit status 1.
        const Run r = cli({});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Errore nel collegamento al sito Ftp: 127.0.0.1")), qPrintable(r.err));
        // The password of the Bad row must not show up in the error output.
        QVERIFY(!r.err.contains(QStringLiteral("wrong")));
        QCOMPARE(r.out.size(), 2); // SiteA held everything already; SiteB's one file
        QVERIFY(r.out[0].endsWith(QStringLiteral("logdb_b1.db\t2")));
        // The one not fetched is the file with a newline in its name, the one failed is Bad.
        QVERIFY(r.out.last().endsWith(QStringLiteral("1 not fetched; 1 failed")));
        QVERIFY2(r.err.contains(QStringLiteral("site \"SiteB\": not fetched: two\\nlines.db: ")), qPrintable(r.err));
    }

    void badCommandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        // Status 2 marks a command line that cannot be parsed, 1 a well-formed one that names
        // something that does not exist.
        QTest::newRow("unknown option") << QStringList({"--all"}) << 2;
        QTest::newRow("site without name") << QStringList({"--site"}) << 2;
        QTest::newRow("no such site") << QStringList({"--site", "Nowhere"}) << 1;
        QTest::newRow("no reference database") << QStringList({"--refdb", "missing.db"}) << 1;
    }
    void badCommandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QCOMPARE(cli(args).status, status);
        // SQLite by default creates a missing database file when it opens one, so this checks that
        // a mistyped path leaves no empty file behind.
        QVERIFY(!QFileInfo::exists(base_.filePath(QStringLiteral("work/missing.db"))));
    }
};

QTEST_GUILESS_MAIN(TestCliFetch)
#include "test_cli_fetch.moc"
