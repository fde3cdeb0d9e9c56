// "Import FTP" through the window: the site-choice dialog over the reference
// database and the visits of the ticked sites, against a real SSH/SFTP
// server on 127.0.0.1.
#include "FMainTestSurface.h"
#include "QtPrompts.h"
#include "RemoteTestHelpers.h"
#include "ScriptedDialog.h"
#include "SftpServerFixture.h"
#include "SiteLock.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using gl::test::readAll;
using gl::test::SftpTestServer;
using gl::test::writeFile;

namespace {

// One site to insert into the ftp table. An empty password makes addSite store "secret"; a case
// that needs a refused login or a recognisable value gives its own.
struct Row {
    QString nome, cartella, password;
};

} // namespace

// The cases share one SSH server and one temporary tree, and the process runs with its work folder
// as current directory. A case first writes Glacelog.db there, then builds a Window, which opens
// it, and drives the import through the site dialog. It then checks the recorded prompts, the
// window's panels and the files downloaded under work/bin. Because the scripted prompts record
// everything said, the cases compare whole message lists and not just the last message.
class TestSftpWindow : public QObject {
    Q_OBJECT

    QTemporaryDir base_;
    // Declared after base_, so it is destroyed first: the server works from files inside that
    // temporary folder.
    std::unique_ptr<SftpTestServer> server_;
    QString oldCwd_;

    QString work() const { return base_.filePath(QStringLiteral("work")); }
    QString bin() const { return base_.filePath(QStringLiteral("work/bin")); }

    // A reference database in the working folder holding these sites in this ID order.
    void writeRefdb(const QList<Row> &rows)
    {
        // Starts from no file, so sites and translations left by the preceding case cannot show
        // up. A missing file is fine, as the result of the removal is not looked at.
        QFile::remove(work() + QStringLiteral("/Glacelog.db"));
        gl::sql::Connection c;
        gl::test::createReferenceDb(c, work() + QStringLiteral("/Glacelog.db"));
        for (const Row &r : rows) addSite(c, r);
    }
    // Takes the connection as a parameter so that a case can also add a site through an open
    // window's own connection. The values are pasted between single quotes in the SQL text, so
    // none of them may contain a quote.
    void addSite(gl::sql::Connection &c, const Row &r)
    {
        c.exec(QStringLiteral("insert into ftp (Nome, Host, User, Password, Porta, Cartella) values "
                              "('%1', '127.0.0.1', 'glace', '%2', %3, '%4')")
                   .arg(r.nome, r.password.isEmpty() ? QStringLiteral("secret") : r.password)
                   .arg(server_->port())
                   .arg(r.cartella));
    }

    // A main window with scripted prompts around it. scope is declared before w, so it is built
    // first and destroyed last, and covers whatever the window asks while it is constructed or
    // torn down. The constructor points downloads and remembered host keys into the temporary
    // tree.
    struct Window {
        gl::test::PromptsScope scope;
        TFRM_Main w;
        Window(const QString &bin, const QString &knownHosts)
        {
            surface(w).ScSSHClient().setSitesRoot(bin);
            surface(w).ScSSHClient().setKnownHostsFile(knownHosts);
            surface(w).ScSSHClient().setTimeouts({5, 5});
        }
        gl::ScriptedPrompts &prompts() { return scope.prompts; }
        // Presses "Import FTP"; `inDialog` acts on the shown site choice as
        // the user would (a dialog it leaves open is cancelled).
        void import(const std::function<void(TFRM_SceltaFTP *)> &inDialog)
        {
            // The record of dialogs grows over the life of the window, so only the entries added
            // after this point belong to this import.
            const int before = prompts().dialogs().size();
            // The answer has to be in place before the click, since the click runs the whole
            // command, dialog and visits included, before it returns. A check that fails inside
            // the lambda leaves only the lambda; the case itself goes on.
            prompts().answerDialog(gl::test::actOnDialog<TFRM_SceltaFTP>([this, inDialog](TFRM_SceltaFTP *d) {
                QCOMPARE(d, surface(w).FRM_SceltaFTP());
                QVERIFY(d->isVisible());
                inDialog(d);
            }));
            surface(w).dxBarImportFTP()->click();
            // Exactly one dialog must have appeared, and it must be the site choice.
            QCOMPARE(prompts().dialogs().mid(before), QStringList({QStringLiteral("FRM_SceltaFTP")}));
        }
        // Ticks the first site and presses "Continua".
        void importFirstSite()
        {
            import([](TFRM_SceltaFTP *d) {
                tick(d, 0);
            d->btnContinua->click();
        });
    }
};

static void tick(TFRM_SceltaFTP *d, int row)
{
    QVERIFY(d->dsFTP->setData(d->dsFTP->index(row, 0), Qt::Checked, Qt::CheckStateRole));
}
static QStringList shownNames(TFRM_SceltaFTP *d)
{
    QStringList out;
    for (int r = 0; r < d->dsFTP->rowCount(); ++r) out << d->dsFTP->index(r, 1).data().toString();
    return out;
}

// Site B visited with one more remote file, named `name`, there for the visit.
std::unique_ptr<Window> visitSiteBWith(const QString &name)
{
    const QString odd = base_.filePath(QStringLiteral("root/b/") + name);
    if (!writeFile(odd, "x")) return nullptr;
    writeRefdb({{QStringLiteral("SiteB"), QStringLiteral("/b"), {}}});
    auto win = std::make_unique<Window>(bin(), base_.filePath(QStringLiteral("known_hosts")));
    win->prompts().answerQuestion(true);
    win->importFirstSite();
    QFile::remove(odd);
    return win;
}

private slots:
void initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(base_.isValid());
    QString err;
    server_ = gl::test::startTwoSiteServer(base_.path(), &err);
    QVERIFY2(server_, qPrintable(err));
    QVERIFY(QDir().mkpath(bin()));
    oldCwd_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work())); // Glacelog.db is opened from the working folder
}
void cleanupTestCase()
{
    QDir::setCurrent(oldCwd_);
    server_.reset();
}
void init()
{
    QDir(bin()).removeRecursively();
    QDir().mkpath(bin());
    QFile::remove(base_.filePath(QStringLiteral("known_hosts")));
}

// Both passwords start with "pw-", a prefix no name or folder has, so one test on the cell text
// finds a leak wherever it appears. The names are in reverse alphabetical order to tell ID order
// from sorting.
void dialogShowsSitesWithoutSecrets()
{
    writeRefdb({{QStringLiteral("Zeta"), QStringLiteral("/b"), QStringLiteral("pw-zeta")},
                {QStringLiteral("Alfa"), QStringLiteral("/a"), QStringLiteral("pw-alfa")}});
    Window win(bin(), base_.filePath(QStringLiteral("known_hosts")));
    win.import([](TFRM_SceltaFTP *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Scelta FTP"));
        QCOMPARE(shownNames(d), QStringList({QStringLiteral("Zeta"), QStringLiteral("Alfa")})); // ID order
        QCOMPARE(d->dsFTP->columnCount(), 3);
        // Three columns, two rows and three roles make 18 reads; tooltips and edit values are
        // included because a view can show them too.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 2; ++r) {
                const QModelIndex i = d->dsFTP->index(r, c);
                for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::ToolTipRole)})
                    QVERIFY(!i.data(role).toString().startsWith(QStringLiteral("pw-")));
                if (c == 0) QCOMPARE(i.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
            }
        // Captions can be rewritten (the window translation does so).
        QVERIFY(d->dsFTP->setHeaderData(1, Qt::Horizontal, QStringLiteral("Name")));
        QCOMPARE(d->dsFTP->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
        d->btnContinua->click();
    });
    // Continuing with nothing ticked counts as a normal end. No server is contacted, which is why
    // no answer to the host key question was prepared.
    QCOMPARE(win.prompts().messages(), QStringList({QStringLiteral("Scarico Finito")}));
    QVERIFY(QDir(bin()).isEmpty());
}

void visitsTickedSitesInOrderAndPassesOverFailures()
{
    writeRefdb({{QStringLiteral("SiteB"), QStringLiteral("/b"), {}},
                {QStringLiteral("Bad"), QStringLiteral("/b"), QStringLiteral("wrong")},
                {QStringLiteral(".."), QStringLiteral("/b"), {}},
                {QStringLiteral("SiteA"), QStringLiteral("a"), {}},
                {QStringLiteral("Unticked"), QStringLiteral("/b"), {}}});
    Window win(bin(), base_.filePath(QStringLiteral("known_hosts")));
    QVERIFY(surface(win.w).pageTest()->memfileScaricati);
    win.prompts().answerQuestion(true); // trust the server the first time
    win.import([](TFRM_SceltaFTP *d) {
        for (int r : {0, 1, 2, 3}) tick(d, r);
        d->btnContinua->click();
    });
    QCOMPARE(win.prompts().errors(), QStringList());
    const QStringList msgs = win.prompts().messages();
    QCOMPARE(msgs.size(), 3);
    // The host as the site list carries it, then why.
    QVERIFY2(msgs[0].startsWith(QStringLiteral("Errore nel collegamento al sito Ftp: 127.0.0.1\n")),
             qPrintable(msgs[0]));
    QVERIFY2(msgs[0].contains(QStringLiteral("password")), qPrintable(msgs[0]));
    QVERIFY(msgs[1].contains(QStringLiteral("\"..\"")));
    // Not "Scarico Finito" after failures: what was done instead.
    QVERIFY2(msgs[2].contains(QStringLiteral("Siti visitati: 4")) &&
                 msgs[2].contains(QStringLiteral("File scaricati: 3")) &&
                 msgs[2].contains(QStringLiteral("Siti non riusciti: 2")),
             qPrintable(msgs[2]));
    QCOMPARE(win.prompts().questions().size(), 1);
    QVERIFY(win.prompts().questions()[0].contains(QStringLiteral("SHA256:")));
    QCOMPARE(readAll(bin() + QStringLiteral("/SiteB/logdb_b1.db")), QByteArray("b1"));
    QCOMPARE(readAll(bin() + QStringLiteral("/SiteA/logdb_a2.db")), QByteArray("a22"));
    QVERIFY(!QFileInfo::exists(bin() + QStringLiteral("/Bad")));
    QVERIFY(!QFileInfo::exists(bin() + QStringLiteral("/Unticked")));
    QVERIFY(!QFileInfo::exists(base_.filePath(QStringLiteral("work/logdb_b1.db"))));
    // The listing shown is the last site's: SiteA was visited after SiteB.
    QStringList listed =
        surface(win.w).pageTest()->memfileScaricati->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    listed.sort();
    QCOMPARE(listed, QStringList({QStringLiteral("logdb_a1.db"), QStringLiteral("logdb_a2.db")}));
    QVERIFY(!QApplication::overrideCursor());
}

// A site that another visit holds (another window, glacelog-cli) is said
// busy and skipped; the next ticked site is visited.
void busySiteSkipped()
{
    writeRefdb(
        {{QStringLiteral("SiteB"), QStringLiteral("/b"), {}}, {QStringLiteral("SiteA"), QStringLiteral("a"), {}}});
    QVERIFY(QDir().mkpath(bin() + QStringLiteral("/SiteB")));
    gl::remote::SiteLock other(bin() + QStringLiteral("/SiteB"));
    QVERIFY(!other.busy());
    Window win(bin(), base_.filePath(QStringLiteral("known_hosts")));
    win.prompts().answerQuestion(true);
    win.import([](TFRM_SceltaFTP *d) {
        tick(d, 0);
        tick(d, 1);
        d->btnContinua->click();
    });
    const QStringList msgs = win.prompts().messages();
    QCOMPARE(msgs.size(), 2);
    QVERIFY2(msgs[0].contains(QStringLiteral("\"SiteB\" è già in corso di scarico")), qPrintable(msgs[0]));
    QVERIFY2(msgs[1].contains(QStringLiteral("Siti non riusciti: 1")), qPrintable(msgs[1]));
    QVERIFY(!QFileInfo::exists(bin() + QStringLiteral("/SiteB/logdb_b1.db")));
    QCOMPARE(readAll(bin() + QStringLiteral("/SiteA/logdb_a2.db")), QByteArray("a22"));
}

// The real question box: refusing is the default for Enter and Escape
// alike, and the buttons speak the language shown.
void hostKeyQuestionRefusesByDefault_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}
void hostKeyQuestionRefusesByDefault()
{
    QFETCH(int, key);
    // No site is needed, since the key check is called directly below, but the window still needs
    // a database with the translation table.
    writeRefdb({});
    Window win(bin(), base_.filePath(QStringLiteral("known_hosts")));
    // The button captions are looked up from their Italian text, so 'Sì' must come out as 'Yes'
    // once the target language is EN. Both the rows and the language have to be set before the
    // question is asked.
    surface(win.w).SQLConnection().exec(QStringLiteral("insert into traduzioni (Lingua, Italiano, Desc_Lingua) values "
                                                       "('EN', 'Sì', 'Yes'), ('EN', 'No', 'No')"));
    surface(win.w).LinguaTarget() = QStringLiteral("EN");
    // The program's own box, shown without a modal loop so the key goes
    // to it at once and no timer has to close it.
    struct KeyedBox : gl::QtPrompts {
        int key = 0;
        QStringList buttons;
        QString defaultButton;
        bool closed = false;
        bool questionDefaultNo(const QString &text, const QString &yes, const QString &no) override
        {
            // Built without a parent, so the unique_ptr is its only owner. Captions and default
            // button are read before the key is sent, while the box is still open.
            const std::unique_ptr<QMessageBox> box = defaultNoBox(text, yes, no, nullptr);
            box->show();
            for (QAbstractButton *b : box->buttons()) buttons << b->text();
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box.get(), Qt::Key(key));
            closed = !box->isVisible();
            return saidYes(*box);
        }
    } qt;
    qt.key = key;
    gl::installPrompts(&qt);
    const bool accepted = surface(win.w).ScSSHClientServerKeyValidate(
        QStringLiteral("127.0.0.1"), 22, QStringLiteral("ssh-ed25519"), QStringLiteral("SHA256:abc"));
    // Put back before the first check: a failing check returns at once, and qt, a local destroyed
    // before win, would otherwise still be the installed prompts.
    gl::installPrompts(&win.scope.prompts);
    QVERIFY(qt.closed);
    QStringList buttons = qt.buttons;
    const QString defaultButton = qt.defaultButton;
    QVERIFY(!accepted);
    // Button order follows the platform's style, so only the set of captions is compared.
    buttons.sort();
    QCOMPARE(buttons, QStringList({QStringLiteral("No"), QStringLiteral("Yes")}));
    QCOMPARE(defaultButton, QStringLiteral("No"));
}

// While a slow site is fetched, its progress shows in one panel; the
// other panels, the keyboard state included, keep what they show.
void progressInOnePanel()
{
    SftpTestServer::Options o;
    o.root = base_.filePath(QStringLiteral("slowroot"));
    o.hostKey = base_.filePath(QStringLiteral("hostkey_slow"));
    // With a sample every 20 ms, one read delayed by 150 ms spans about seven samples, and the
    // file of 5 * 64 KiB = 327680 bytes keeps the transfer going long enough to be observed.
    o.readDelayMs = 150;
    QVERIFY(writeFile(o.root + QStringLiteral("/s/logdb_s1.db"), QByteArray(5 * 64 * 1024, 's')));
    SftpTestServer slow(o);
    QString err;
    QVERIFY2(slow.start(&err), qPrintable(err));
    QFile::remove(work() + QStringLiteral("/Glacelog.db"));
    gl::sql::Connection c;
    gl::test::createReferenceDb(c, work() + QStringLiteral("/Glacelog.db"));
    c.exec(QStringLiteral("insert into ftp (Nome, Host, User, Password, Porta, Cartella) values "
                          "('Slow', '127.0.0.1', 'glace', 'secret', %1, '/s')")
               .arg(slow.port()));
    // Closed by hand because c stays in scope to the end of the case, while the window below opens
    // the same file.
    c.close();
    Window win(bin(), base_.filePath(QStringLiteral("known_hosts")));
    win.prompts().answerQuestion(true);
    surface(win.w).setStatusPanelText(2, QStringLiteral("N. record: 5"));
    const QString keys = surface(win.w).statusPanelText(7);
    QStringList seen;
    bool othersKept = true;
    QTimer sample;
    // Runs while the import is still inside its click, so it depends on the fetch letting events
    // through. It only collects into locals, since a check failing here would leave just the
    // lambda. A temporary status bar message counts as a disturbance because it covers the
    // ordinary panels.
    connect(&sample, &QTimer::timeout, this, [&] {
        if (!surface(win.w).StatusBar()->currentMessage().isEmpty()) othersKept = false;
        if (surface(win.w).statusPanelText(2) != QLatin1String("N. record: 5") ||
            surface(win.w).statusPanelText(7) != keys)
            othersKept = false;
        if (!surface(win.w).statusPanelText(0).isEmpty()) seen << surface(win.w).statusPanelText(0);
    });
    sample.start(20);
    win.importFirstSite();
    sample.stop();
    QCOMPARE(win.prompts().messages(), QStringList({QStringLiteral("Scarico Finito")}));
    QVERIFY(othersKept);
    QVERIFY(!seen.isEmpty());
    // The last text seen before the panel was cleared must still name the site being fetched.
    QVERIFY2(seen.last().startsWith(QStringLiteral("Slow: ")), qPrintable(seen.last()));
    QCOMPARE(surface(win.w).statusPanelText(0), QString()); // cleared at the end
}

// A name that cannot be a file here is noted under the listing, after
// the empty line that ends it; the site's other files still come.
void skippedNamesNotedUnderTheListing()
{
    const std::unique_ptr<Window> visited = visitSiteBWith(QStringLiteral("two\nlines.db"));
    QVERIFY(visited);
    Window &win = *visited;
    QVERIFY(QFileInfo::exists(bin() + QStringLiteral("/SiteB/logdb_b1.db")));
    const QStringList memo = surface(win.w).pageTest()->memfileScaricati->toPlainText().split(QLatin1Char('\n'));
    const int end = memo.indexOf(QString());
    QVERIFY2(end > 0, qPrintable(memo.join(QLatin1Char('|'))));
    QStringList listed = memo.mid(0, end);
    listed.sort();
    QCOMPARE(listed, QStringList({QStringLiteral("logdb_b1.db"), QStringLiteral("two\\nlines.db")}));
    QCOMPARE(memo.size(), end + 2);
    QVERIFY2(memo[end + 1].startsWith(QStringLiteral("Non scaricato: two\\nlines.db (")), qPrintable(memo[end + 1]));
    const QStringList msgs = win.prompts().messages();
    QCOMPARE(msgs.size(), 1);
    QVERIFY2(msgs[0].contains(QStringLiteral("File scaricati: 1")) &&
                 msgs[0].contains(QStringLiteral("File non scaricati: 1")),
             qPrintable(msgs[0]));
}

// A right-to-left override in a remote name would show "evil<RLO>gpj.exe"
// as "evilexe.jpg": the listing shows it escaped.
void bidiControlsInRemoteNamesShownEscaped()
{
    const std::unique_ptr<Window> visited = visitSiteBWith(QStringLiteral("evil\u202Egpj.exe"));
    QVERIFY(visited);
    const QString memo = surface(visited->w).pageTest()->memfileScaricati->toPlainText();
    QVERIFY2(memo.contains(QStringLiteral("evil\\u202Egpj.exe")), qPrintable(memo));
    QVERIFY(!memo.contains(QChar(0x202E)));
}

// Cancels twice with the site ticked, then imports it, then adds a second site and opens the
// dialog again. Neither a cancelled mark nor one that was visited may carry over to the next
// showing.
void everyShowingStartsUntickedFromTheTable()
{
    writeRefdb({{QStringLiteral("SiteB"), QStringLiteral("/b"), {}}});
    Window win(bin(), base_.filePath(QStringLiteral("known_hosts")));
    win.prompts().answerQuestion(true);
    // "Annulla" and the close box end the command: nothing visited, nothing said.
    for (bool closeBox : {false, true}) {
        win.import([closeBox](TFRM_SceltaFTP *d) {
            tick(d, 0);
            if (closeBox) d->close();
            else d->btnAnnulla->click();
        });
        QVERIFY(!QFileInfo::exists(bin() + QStringLiteral("/SiteB")));
        QCOMPARE(win.prompts().messages(), QStringList());
    }
    win.importFirstSite();
    QVERIFY(QFileInfo::exists(bin() + QStringLiteral("/SiteB/logdb_b1.db")));

    // Inserted through the window's own connection while it is open, so the new row appears only
    // if the dialog reads the table again.
    addSite(surface(win.w).SQLConnection(), {QStringLiteral("SiteA"), QStringLiteral("/a"), {}});
    // Forgets the first import's closing message, so the exact comparison below sees only what the
    // second one says.
    win.prompts().clear();
    win.import([](TFRM_SceltaFTP *d) {
        QCOMPARE(shownNames(d), QStringList({QStringLiteral("SiteB"), QStringLiteral("SiteA")}));
        for (int r = 0; r < 2; ++r)
            QCOMPARE(d->dsFTP->index(r, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        d->btnContinua->click();
    });
    QCOMPARE(win.prompts().messages(), QStringList({QStringLiteral("Scarico Finito")}));
    QVERIFY(!QFileInfo::exists(bin() + QStringLiteral("/SiteA")));
}

// When the table cannot be read, the dialog still opens with the rows and marks of the showing
// before, the opposite of the fresh start after a good read. The first import is there to give it
// a list to keep.
void unreadableTableKeepsThePreviousList()
{
    writeRefdb({{QStringLiteral("SiteB"), QStringLiteral("/b"), {}}});
    Window win(bin(), base_.filePath(QStringLiteral("known_hosts")));
    win.prompts().answerQuestion(true);
    win.importFirstSite();
    // Deleted so that finding it again at the end proves a second download.
    QFile::remove(bin() + QStringLiteral("/SiteB/logdb_b1.db"));
    surface(win.w).SQLConnection().exec(QStringLiteral("drop table ftp"));
    win.prompts().clear();
    win.import([](TFRM_SceltaFTP *d) {
        QCOMPARE(shownNames(d), QStringList({QStringLiteral("SiteB")}));
        QCOMPARE(d->dsFTP->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        d->btnContinua->click();
    });
    const QStringList msgs = win.prompts().messages();
    QCOMPARE(msgs.size(), 2);
    // The failed read is reported first, naming the table, and the import then ends as usual.
    QVERIFY2(msgs[0].contains(QStringLiteral("ftp")), qPrintable(msgs[0]));
    QCOMPARE(msgs[1], QStringLiteral("Scarico Finito"));
    QVERIFY(QFileInfo::exists(bin() + QStringLiteral("/SiteB/logdb_b1.db"))); // the kept mark was visited
}

// Unlike a refused login, a remote folder that does not exist stops the whole command. It is
// reported as an error and not as a message, no summary follows, and SiteB is never reached
// although it is ticked.
void otherErrorEndsTheCommand()
{
    writeRefdb({{QStringLiteral("Missing"), QStringLiteral("/nowhere"), {}},
                {QStringLiteral("SiteB"), QStringLiteral("/b"), {}}});
    Window win(bin(), base_.filePath(QStringLiteral("known_hosts")));
    win.prompts().answerQuestion(true);
    win.import([](TFRM_SceltaFTP *d) {
        tick(d, 0);
        tick(d, 1);
        d->btnContinua->click();
    });
    QCOMPARE(win.prompts().errors().size(), 1);
    QVERIFY(win.prompts().errors()[0].contains(QStringLiteral("/nowhere")));
    QCOMPARE(win.prompts().messages(), QStringList()); // no "Scarico Finito"
    QVERIFY(!QFileInfo::exists(bin() + QStringLiteral("/SiteB")));
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(surface(win.w).ScSSHClient().connected()); // closed by the next visit
}
}
;

QTEST_MAIN(TestSftpWindow)
#include "test_sftp_window.moc"
