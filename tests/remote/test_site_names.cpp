// A site's Nome names its folder beside the executable: names that hold a
// control character, that are "." for the program's folder, or that are a
// folder Qt loads plugins from (or qt.conf) are refused, by the download,
// by `glacelog-cli fetch` and by the grid of "Gestione FTP", with the reason.
#include "FMainTestSurface.h"
#include "SiteList.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The names of the table, as SQL expressions (so a NUL can be written), the
// name as the program reads it, and a word of the reason ("" when accepted).
struct NameCase {
    const char *row;
    const char *sql;
    QString nome;
    const char *reason;
};

const QList<NameCase> &nameCases()
{
    static const QList<NameCase> cases = {
        {"plain", "'SiteA'", QStringLiteral("SiteA"), ""},
        {"blanks and dash", "'Cella 3 - Nord'", QStringLiteral("Cella 3 - Nord"), ""},
        {"like a plugin folder", "'imageformats2'", QStringLiteral("imageformats2"), ""},
        {"NUL", "'a' || char(0) || 'b'", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "controllo"},
        {"line feed", "'a' || char(10) || 'b'", QStringLiteral("a\nb"), "controllo"},
        {"tab", "'a' || char(9)", QStringLiteral("a\t"), "controllo"},
        {"escape", "char(27) || '[31m'", QStringLiteral("\x1b[31m"), "controllo"},
        {"DEL", "'a' || char(127)", QStringLiteral("a\x7f"), "controllo"},
        {"C1 control", "'a' || char(133)", QStringLiteral("a\u0085"), "controllo"},
        {"empty: the program's folder", "''", QString(), ""},
        {"dot", "'.'", QStringLiteral("."), "stessa"},
        {"imageformats", "'imageformats'", QStringLiteral("imageformats"), "plugin"},
        {"platforms", "'platforms'", QStringLiteral("platforms"), "plugin"},
        {"styles", "'styles'", QStringLiteral("styles"), "plugin"},
        {"iconengines", "'iconengines'", QStringLiteral("iconengines"), "plugin"},
        {"platforminputcontexts", "'platforminputcontexts'", QStringLiteral("platforminputcontexts"), "plugin"},
        {"platformthemes", "'platformthemes'", QStringLiteral("platformthemes"), "plugin"},
        {"xcbglintegrations", "'xcbglintegrations'", QStringLiteral("xcbglintegrations"), "plugin"},
        {"sqldrivers", "'sqldrivers'", QStringLiteral("sqldrivers"), "plugin"},
        {"printsupport", "'printsupport'", QStringLiteral("printsupport"), "plugin"},
        {"generic", "'generic'", QStringLiteral("generic"), "plugin"},
        {"tls", "'tls'", QStringLiteral("tls"), "plugin"},
        {"networkinformation", "'networkinformation'", QStringLiteral("networkinformation"), "plugin"},
        {"egldeviceintegrations", "'egldeviceintegrations'", QStringLiteral("egldeviceintegrations"), "plugin"},
        {"wayland shell", "'wayland-shell-integration'", QStringLiteral("wayland-shell-integration"), "plugin"},
        {"other case", "'ImageFormats'", QStringLiteral("ImageFormats"), "plugin"},
        {"qt.conf", "'qt.conf'", QStringLiteral("qt.conf"), "qt.conf"},
    };
    return cases;
}

} // namespace

class TestSiteNames : public QObject {
    Q_OBJECT
    QString oldCwd;

private slots:
    void initTestCase() { oldCwd = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(oldCwd); }
    void reasons_data();
    void reasons();
    void fetchRefuses();
    void gridRefuses_data() { reasons_data(); }
    void gridRefuses();
};

void TestSiteNames::reasons_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("reason");
    for (const NameCase &c : nameCases()) QTest::newRow(c.row) << c.nome << QString::fromLatin1(c.reason);
}

void TestSiteNames::reasons()
{
    QFETCH(QString, nome);
    QFETCH(QString, reason);
    const QString problem = gl::remote::siteNameProblem(nome);
    if (reason.isEmpty()) QCOMPARE(problem, QString());
    else QVERIFY2(problem.contains(reason), qPrintable(problem));
    // The reason is one line a user can read: the name in it is escaped.
    QVERIFY(std::none_of(problem.begin(), problem.end(), [](QChar c) { return c.category() == QChar::Other_Control; }));
}

void TestSiteNames::fetchRefuses()
{
    // The command from a copy of its own, so the folder beside it shows
    // whatever a site would create there.
    QTemporaryDir base;
    const QString bin = base.filePath(QStringLiteral("bin")), refdb = base.filePath(QStringLiteral("Glacelog.db"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QFile::copy(QStringLiteral(GLACELOG_CLI), bin + QStringLiteral("/glacelog-cli")));
    QFile::setPermissions(bin + QStringLiteral("/glacelog-cli"),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    QStringList rows;
    for (const NameCase &n : nameCases())
        if (*n.reason)
            rows << QStringLiteral("insert into ftp (Nome, Host, User, Password, Porta, Cartella) values "
                                   "(%1, '127.0.0.1', 'u', 'p', 1, '/')")
                        .arg(QString::fromLatin1(n.sql));
    gl::test::createReferenceDb(refdb, rows);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), base.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(base.path());
    p.start(bin + QStringLiteral("/glacelog-cli"), {QStringLiteral("fetch"), QStringLiteral("--refdb"), refdb});
    QVERIFY(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(p.exitCode(), 1);
    // One line per refused site, each with its reason; nothing fetched.
    const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int refused = 0;
    for (const NameCase &n : nameCases()) {
        if (!*n.reason) continue;
        ++refused;
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                             [&](const QString &l) {
                                 return l.contains(QLatin1String(n.reason)) &&
                                        l.contains(gl::remote::siteNameProblem(n.nome));
                             }),
                 n.row);
    }
    QCOMPARE(lines.size(), refused);
    QVERIFY2(out.contains(QStringLiteral("fetched 0 files")), qPrintable(out));
    QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"glacelog-cli"});
    QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"bin", "Glacelog.db"}));
}

void TestSiteNames::gridRefuses()
{
    QFETCH(QString, nome);
    QFETCH(QString, reason);
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    gl::test::createReferenceDb(work.filePath(QStringLiteral("Glacelog.db")),
                                {QStringLiteral("insert into ftp (Nome, Host) values ('Cella', '127.0.0.1')")});
    gl::test::PromptsScope ps;
    TFRM_Main w;
    w.show();
    auto &grid = surface(w).tbFTP();
    grid.activate();
    QCOMPARE(grid.rowCount(), 1);
    const int col = grid.columnOf(QStringLiteral("Nome"));
    const bool taken = grid.setData(grid.index(0, col), nome);
    QCOMPARE(taken, reason.isEmpty());
    if (reason.isEmpty()) {
        grid.post();
        QCOMPARE(ps.prompts.errors(), QStringList());
        QCOMPARE(grid.valueAt(0, col).toString(), nome);
    } else {
        QCOMPARE(ps.prompts.errors().size(), 1);
        QVERIFY2(ps.prompts.errors()[0].contains(reason), qPrintable(ps.prompts.errors()[0]));
        QCOMPARE(grid.valueAt(0, col).toString(), QStringLiteral("Cella"));
    }
}

QTEST_MAIN(TestSiteNames)
#include "test_site_names.moc"
