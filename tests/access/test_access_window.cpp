// "Amministratore" on the main window: which tabs each code reveals, in
// place and without selecting them, the message for everything else; that
// nothing about the access level is written but the log of tries, which the
// administrator reads on "Accessi Log"; a settings file that holds no codes
// is said in the status bar.
#include "AccessCodes.h"
#include "FMainTestSurface.h"
#include "GridModel.h"
#include "TestSupport.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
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
    const gl::views::GridModel &g = *surface(w).pageDati()->gridDatiDBTableView1;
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
    void uncleanSettingsFileSaidInStatusBar();
};

void TestAccessWindow::initTestCase() { oldCwd = QDir::currentPath(); }

void TestAccessWindow::init()
{
    work = std::make_unique<QTemporaryDir>();
    config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", config->path().toLocal8Bit());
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

    const QString A = QStringLiteral("Admin-2026"), M = QStringLiteral("manager-26");
    QTest::newRow("administrator") << A << M << QStringList{A} << QStringList{"A"};
    QTest::newRow("manager") << A << M << QStringList{M} << QStringList{"M"};
    QTest::newRow("manager then administrator") << A << M << QStringList{M, A} << QStringList{"M", "MA"};
    QTest::newRow("administrator then manager") << A << M << QStringList{A, M} << QStringList{"A", "MA"};
    QTest::newRow("repeated code") << A << M << QStringList{A, A} << QStringList{"A", "A"};
    QTest::newRow("wrong case") << A << M << QStringList{"admin-2026", "MANAGER-26"} << QStringList{"!", "!"};
    // The second try waits for the end of the wait the first set off, and is then checked.
    QTest::newRow("wrong then right") << A << M << QStringList{"x", M} << QStringList{"!", "M"};
    QTest::newRow("administrator then wrong") << A << M << QStringList{A, "x"} << QStringList{"A", "A!"};
    QTest::newRow("empty") << A << M << QStringList{""} << QStringList{"!"};
    QTest::newRow("cancelled") << A << M << QStringList{kCancel} << QStringList{"!"};
    QTest::newRow("no setting configured")
        << QString() << QString() << QStringList{A, M, "", kCancel} << QStringList{"!", "!", "!", "!"};
    QTest::newRow("only manager configured") << QString() << M << QStringList{A, M} << QStringList{"!", "M"};
    QTest::newRow("one code for both") << A << A << QStringList{A} << QStringList{"A"};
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
    // Nothing about the access level is written anywhere but the log of
    // tries: one line for each code typed, which the administrator reads.
    auto configAfter = snapshot(config->path());
    configAfter.remove(gl::views::accessLogFile());
    QCOMPARE(configAfter, configBefore);
    QCOMPARE(snapshot(work->path()), workBefore);
    const QStringList log = gl::views::accessLogText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(log.size(), int(std::count_if(typed.begin(), typed.end(),
                                           [](const QString &t) { return !t.isEmpty() && t != kCancel; })));
    for (int i = 0, line = 0; i < typed.size(); ++i) {
        if (typed[i].isEmpty() || typed[i] == kCancel) continue;
        const QString outcome =
            after[i].contains(QLatin1Char('!')) ? QStringLiteral("refused") : QStringLiteral("accepted");
        QCOMPARE(log[line++].section(QLatin1Char('\t'), 1),
                 QStringLiteral("window\t") +
                     (outcome == u"refused"   ? QStringLiteral("any")
                      : typed[i] == adminCode ? QStringLiteral("administrator")
                                              : QStringLiteral("manager")) +
                     QLatin1Char('\t') + outcome);
    }
    // The page shows the log as it is when the administrator turns to it.
    if (adminSeen) {
        surface(w).PageControl1()->setCurrentWidget(surface(w).pageAccessiLog());
        QCOMPARE(surface(w).pageAccessiLog()->memTentativiAccesso->toPlainText(), gl::views::accessLogText());
    }
}

void TestAccessWindow::uncleanSettingsFileSaidInStatusBar()
{
    QVERIFY(QDir().mkpath(QFileInfo(gl::views::accessSettingsFile()).absolutePath()));
    QFile f(gl::views::accessSettingsFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n[General]\nAdminAccessCode=x\n");
    f.close();
    gl::test::PromptsScope ps;
    TFRM_Main w;
    w.show();
    const QString said = surface(w).StatusBar()->findChild<QLabel *>(QStringLiteral("StatusPanel5"))->toolTip() +
                         surface(w).statusPanelText(5);
    QVERIFY2(said.contains(gl::views::accessSettingsFile()) && said.contains(QLatin1String("no access codes")),
             qPrintable(said));
    QCOMPARE(ps.prompts.errors(), QStringList());
}

QTEST_MAIN(TestAccessWindow)
#include "test_access_window.moc"
