// "Amministratore" on the main window: which tabs each code reveals, in
// place and without selecting them, the message for everything else, and
// that nothing about the access level is written.
#include "AccessCodes.h"
#include "FMainTestSurface.h"
#include "GridModel.h"
#include "TestSupport.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using gl::ScriptedPrompts;
using gl::views::AccessLevel;

namespace {

const QString kCancel = QStringLiteral("<cancel>");

// The tabs visible for a set of opened views: "" (user), "M", "A" or "MA".
QStringList tabsFor(const QString &views)
{
    QStringList t{QStringLiteral("Dati"), QStringLiteral("Grafici"), QStringLiteral("Minimo / Massimo"),
                  QStringLiteral("Episodi"), QStringLiteral("Flotta")};
    if (views.contains(QLatin1Char('M'))) t << QStringLiteral("Test") << QStringLiteral("Gestione Database");
    if (views.contains(QLatin1Char('A'))) t << QStringLiteral("Gestione FTP") << QStringLiteral("Accessi Log");
    return t;
}

// Every file below a folder with its hash, to show nothing was written.
QMap<QString, QByteArray> snapshot(const QString &dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        out.insert(f, gl::test::fileHash(f));
    }
    return out;
}

int hiddenReadingsColumns(const TFRM_Main &w)
{
    const gl::views::GridModel &g = *surface(w).gridDatiDBTableView1();
    int n = 0;
    for (int c = 0; c < g.columnCount(); ++c) n += g.isColumnVisible(c) ? 0 : 1;
    return n;
}

} // namespace

class TestAccessWindow : public QObject {
    Q_OBJECT
    QString oldCwd;
    std::unique_ptr<QTemporaryDir> work, config;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void codes_data();
    void codes();
};

void TestAccessWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    oldCwd = QDir::currentPath();
}

void TestAccessWindow::init()
{
    work = std::make_unique<QTemporaryDir>();
    config = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config->path());
    QDir::setCurrent(work->path());
    gl::test::createReferenceDb(work->filePath(QStringLiteral("Glacelog.db")));
}

void TestAccessWindow::cleanup() { QDir::setCurrent(oldCwd); }

void TestAccessWindow::codes_data()
{
    QTest::addColumn<QString>("adminCode");   // empty: setting absent
    QTest::addColumn<QString>("managerCode"); // empty: setting absent
    QTest::addColumn<QStringList>("typed");   // kCancel cancels the dialog
    // After each step: the views open so far, "!" when "Password non corretta" was shown.
    QTest::addColumn<QStringList>("after");

    const QString A = QStringLiteral("A"), M = QStringLiteral("m");
    QTest::newRow("administrator") << A << M << QStringList{"A"} << QStringList{"A"};
    QTest::newRow("manager") << A << M << QStringList{"m"} << QStringList{"M"};
    QTest::newRow("manager then administrator") << A << M << QStringList{"m", "A"} << QStringList{"M", "MA"};
    QTest::newRow("administrator then manager") << A << M << QStringList{"A", "m"} << QStringList{"A", "MA"};
    QTest::newRow("repeated code") << A << M << QStringList{"A", "A"} << QStringList{"A", "A"};
    QTest::newRow("wrong case") << A << M << QStringList{"a", "M"} << QStringList{"!", "!"};
    QTest::newRow("wrong then right") << A << M << QStringList{"x", "m"} << QStringList{"!", "M"};
    QTest::newRow("administrator then wrong") << A << M << QStringList{"A", "x"} << QStringList{"A", "A!"};
    QTest::newRow("empty") << A << M << QStringList{""} << QStringList{"!"};
    QTest::newRow("cancelled") << A << M << QStringList{kCancel} << QStringList{"!"};
    QTest::newRow("no setting configured")
        << QString() << QString() << QStringList{"A", "m", "", kCancel} << QStringList{"!", "!", "!", "!"};
    QTest::newRow("only manager configured") << QString() << M << QStringList{"A", "m"} << QStringList{"!", "M"};
    QTest::newRow("one code for both") << A << A << QStringList{"A"} << QStringList{"A"};
}

void TestAccessWindow::codes()
{
    QFETCH(QString, adminCode);
    QFETCH(QString, managerCode);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, after);
    if (!adminCode.isEmpty()) gl::views::storeAccessCode(AccessLevel::Administrator, adminCode);
    if (!managerCode.isEmpty()) gl::views::storeAccessCode(AccessLevel::Manager, managerCode);

    gl::test::PromptsScope ps;
    TFRM_Main w;
    w.show(); // the first showing hides the four management tabs
    QCOMPARE(surface(w).visibleTabCaptions(), tabsFor(QString()));
    QCOMPARE(ps.prompts.errors(), QStringList());
    surface(w).PageControl1()->setCurrentWidget(surface(w).pageGrafici());
    const int hiddenAtStart = hiddenReadingsColumns(w);
    QCOMPARE(hiddenAtStart, 84 - 26); // the user profile
    const auto configBefore = snapshot(config->path());
    const auto workBefore = snapshot(work->path());

    bool adminSeen = false;
    for (int i = 0; i < typed.size(); ++i) {
        ps.prompts.clear();
        if (typed[i] == kCancel) ps.prompts.cancelText();
        else ps.prompts.answerText(typed[i]);
        surface(w).dxBarAmministratore()->click();

        const auto asked = ps.prompts.askedOf(ScriptedPrompts::Kind::InputText);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].text, QStringLiteral("Inserire password administrator"));
        QCOMPARE(asked[0].file.title, QString());
        QVERIFY(asked[0].masked);

        const QString views = QString(after[i]).remove(QLatin1Char('!'));
        const bool refused = after[i].contains(QLatin1Char('!'));
        QCOMPARE(ps.prompts.messages(), refused ? QStringList{"Password non corretta"} : QStringList());
        QCOMPARE(ps.prompts.errors(), QStringList());
        QCOMPARE(surface(w).visibleTabCaptions(), tabsFor(views));
        QCOMPARE(surface(w).PageControl1()->currentWidget(), surface(w).pageGrafici()); // shown in place, not selected

        // The administrator view shows every readings column; nothing else touches them.
        adminSeen = adminSeen || (!refused && typed[i] == adminCode);
        QCOMPARE(hiddenReadingsColumns(w), adminSeen ? 0 : hiddenAtStart);
    }
    // Nothing about the access level is written anywhere.
    QCOMPARE(snapshot(config->path()), configBefore);
    QCOMPARE(snapshot(work->path()), workBefore);
}

QTEST_MAIN(TestAccessWindow)
#include "test_access_window.moc"
