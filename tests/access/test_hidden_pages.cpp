// Pages hidden by the access levels are out of reach of every input: the
// mouse wheel and the arrow keys on the tab bar, the page control's keyboard
// shortcuts, clicks on the tab row, programmatic page changes, programmatic
// focus and the Tab key's focus chain. Pages once shown are reached by the
// same inputs, which shows that each way is really tried.
#include "FMainTestSurface.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTabBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <functional>

namespace {

const QString kFtpRows = QStringLiteral("INSERT INTO ftp (Nome, Host, User, Password, Porta, Cartella) VALUES "
                                        "('Sede', '127.0.0.1', 'tecnico', 'segreto', 22, '/log')");

// Delivers one wheel event straight to the widget, at its centre and before returning. A positive
// delta turns the wheel up, and 120 is one notch of an ordinary mouse.
void wheel(QWidget *on, int delta)
{
    const QPointF at(on->width() / 2.0, on->height() / 2.0);
    QWheelEvent e(at, on->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(on, &e);
}

// The page of the page control that holds `w`, or null.
QWidget *pageOf(const TFRM_Main &win, QWidget *w)
{
    // The climb starts at `w` itself, so a page is its own answer. indexOf() gives -1 for anything
    // that is not directly a page, which carries the search up from nested controls.
    for (QWidget *p = w; p; p = p->parentWidget())
        if (surface(win).PageControl1()->indexOf(p) >= 0) return p;
    // Reached for widgets outside the pages, such as the tab bar. The list of hidden pages holds
    // no null, so the focus check accepts these.
    return nullptr;
}

} // namespace

// One data-driven test crosses 14 ways of changing page or focus with 7 sets of opened views, 98
// cases in all. Each case builds a new window on a new database, opens its views, sorts the pages
// into shown and hidden, and then performs the way step by step, with the same check after each
// step.
class TestHiddenPages : public QObject {
    Q_OBJECT
    QString oldCwd;
    std::unique_ptr<QTemporaryDir> work, config;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        oldCwd = QDir::currentPath();
    }
    void init()
    {
        work = std::make_unique<QTemporaryDir>();
        config = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config->path());
        QDir::setCurrent(work->path());
        gl::test::createReferenceDb(work->filePath(QStringLiteral("Glacelog.db")), {kFtpRows});
    }
    // Leaves the temporary folder before the next init() deletes it.
    void cleanup() { QDir::setCurrent(oldCwd); }
    void everyWayIn_data();
    void everyWayIn();
};

void TestHiddenPages::everyWayIn_data()
{
    QTest::addColumn<QString>("way");
    // "M" manager, "A" administrator, "G" also hides "Grafici"; "D" shows "Gestione Database"
    // and "g" hides "Grafici" by a plain QTabWidget::setTabVisible, past the window's own call.
    QTest::addColumn<QString>("views");
    // False drops only the final demand that each shown page was visited; the checks on hidden
    // pages run for every way.
    QTest::addColumn<bool>("walks"); // the way steps through every visible tab

    const struct {
        const char *way;
        bool walks;
    } ways[] = {
        {"wheel down on the tab bar", true},
        {"wheel up on the tab bar", true},
        {"Right on the tab bar", true},
        {"Left on the tab bar", true},
        {"Home and End on the tab bar", false},
        {"Ctrl+Tab", true},
        {"Ctrl+Shift+Tab", true},
        {"Ctrl+PageDown and Ctrl+PageUp", false},
        {"click on every tab", true},
        {"setCurrentIndex", true},
        {"setCurrentWidget", true},
        {"tab bar setCurrentIndex", true},
        {"setFocus on every widget, then keys", false},
        {"Tab through the focus chain", false},
    };
    for (const auto &w : ways)
        for (const char *views : {"", "M", "A", "MA", "G", "D", "g"})
            QTest::addRow("%s, views '%s'", w.way, views)
                << QString::fromLatin1(w.way) << QString::fromLatin1(views) << w.walks;
}

void TestHiddenPages::everyWayIn()
{
    QFETCH(QString, way);
    QFETCH(QString, views);
    QFETCH(bool, walks);

    gl::test::PromptsScope ps;
    TFRM_Main w;
    w.show();
    QApplication::setActiveWindow(&w);
    // Without an active window QApplication::focusWidget() is null, and the focus checks would
    // have nothing to look at.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    if (views.contains(QLatin1Char('M'))) surface(w).VisualizzaDatiGestore();
    if (views.contains(QLatin1Char('A'))) surface(w).VisualizzaDatiAmministratore();
    if (views.contains(QLatin1Char('G'))) surface(w).setPageTabVisible(surface(w).pageGrafici(), false);
    if (views.contains(QLatin1Char('D')))
        surface(w).PageControl1()->setTabVisible(surface(w).PageControl1()->indexOf(surface(w).pageDatabase()), true);
    if (views.contains(QLatin1Char('g')))
        surface(w).PageControl1()->setTabVisible(surface(w).PageControl1()->indexOf(surface(w).pageGrafici()), false);
    // The site table is open, as if someone had used the page before: a stray
    // key reaching its grid would append a row.
    surface(w).tbFTP().activate();
    // Taken after the table is opened and before any input, as the baseline for the comparison at
    // the end.
    const int ftpRows = surface(w).tbFTP().rowCount();

    QTabWidget *tabs = surface(w).PageControl1();
    QTabBar *bar = tabs->tabBar();
    QList<QWidget *> shown, hidden;
    // The split is made once, before any input. A page that some input brings up therefore still
    // counts as hidden and fails the check, instead of moving to the shown list.
    for (int i = 0; i < tabs->count(); ++i) (tabs->isTabVisible(i) ? shown : hidden) << tabs->widget(i);
    QVERIFY(!shown.isEmpty());

    QSet<QWidget *> visited;
    // One failure per case is enough: the first way in is the finding.
    const auto check = [&](const QString &step) {
        // A failing QVERIFY2 returns only from this lambda, so the loops around it go on; this
        // guard keeps their later steps from adding more failures.
        if (QTest::currentTestFailed()) return;
        QWidget *cur = tabs->currentWidget();
        QVERIFY2(shown.contains(cur), qPrintable(step + QStringLiteral(": on ") + cur->objectName()));
        visited.insert(cur);
        // Visibility is tested apart from the current page, so a hidden page that is displayed
        // without being current is also caught.
        for (QWidget *p : hidden) QVERIFY2(!p->isVisible(), qPrintable(step + QStringLiteral(": ") + p->objectName()));
        if (QWidget *f = QApplication::focusWidget())
            QVERIFY2(!hidden.contains(pageOf(w, f)),
                     qPrintable(step + QStringLiteral(": focus on ") + f->objectName()));
    };
    // One step more than there are tabs, hidden ones included: with 8 tabs, 9 steps. That covers
    // each shown page and also tries a step past the end, whether the input wraps round or stops
    // there.
    const int turns = tabs->count() + 1;
    const auto repeat = [&](const std::function<void()> &step) {
        for (int i = 0; i < turns; ++i) {
            step();
            check(way + QStringLiteral(" #%1").arg(i));
        }
    };
    // Matches "wheel up", "Left" and "Ctrl+Shift+Tab". The search is case-sensitive, so "PageUp"
    // does not match and that way starts from the first page.
    const bool backwards = way.contains(QLatin1String("up")) || way.startsWith(QLatin1String("Left")) ||
                           way.contains(QLatin1String("Shift"));
    // Starting at the end opposite to the direction of travel lets the walk pass every shown page
    // even where the input does not wrap.
    tabs->setCurrentWidget(backwards ? shown.last() : shown.first());
    check(QStringLiteral("start"));

    if (way.startsWith(QLatin1String("wheel"))) {
        repeat([&] { wheel(bar, backwards ? 120 : -120); });
    } else if (way.startsWith(QLatin1String("Right")) || way.startsWith(QLatin1String("Left"))) {
        bar->setFocus();
        repeat([&] { QTest::keyClick(bar, backwards ? Qt::Key_Left : Qt::Key_Right); });
    } else if (way.startsWith(QLatin1String("Home"))) {
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_End);
        check(QStringLiteral("End"));
        QTest::keyClick(bar, Qt::Key_Home);
        check(QStringLiteral("Home"));
    } else if (way == QLatin1String("Ctrl+Tab")) {
        repeat([&] { QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier); });
    } else if (way == QLatin1String("Ctrl+Shift+Tab")) {
        // Qt reports Tab with Shift held as Key_Backtab, so sending Key_Tab with the Shift
        // modifier would not be the same key press.
        repeat([&] { QTest::keyClick(tabs, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier); });
    } else if (way.startsWith(QLatin1String("Ctrl+PageDown"))) {
        repeat([&] { QTest::keyClick(tabs, Qt::Key_PageDown, Qt::ControlModifier); });
        repeat([&] { QTest::keyClick(tabs, Qt::Key_PageUp, Qt::ControlModifier); });
    } else if (way.startsWith(QLatin1String("click"))) {
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect r = bar->tabRect(i);
            // A tab without a valid rectangle offers nothing to click, but its step is still
            // checked.
            if (r.isValid()) QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, r.center());
            check(way + QStringLiteral(" #%1").arg(i));
        }
    } else if (way == QLatin1String("setCurrentIndex")) {
        for (int i = 0; i < tabs->count(); ++i) {
            // The loop asks for hidden indexes too. Whatever the control does with such a request,
            // the current page must still be one of the shown ones.
            tabs->setCurrentIndex(i);
            check(way + QStringLiteral(" %1").arg(i));
        }
    } else if (way == QLatin1String("setCurrentWidget")) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentWidget(tabs->widget(i));
            check(way + QStringLiteral(" ") + tabs->widget(i)->objectName());
        }
    } else if (way == QLatin1String("tab bar setCurrentIndex")) {
        for (int i = 0; i < tabs->count(); ++i) {
            // Goes in through the tab bar, whose change signal drives the page control, rather
            // than through the page control's own setter.
            bar->setCurrentIndex(i);
            check(way + QStringLiteral(" %1").arg(i));
        }
    } else if (way.startsWith(QLatin1String("setFocus"))) {
        // Only hidden pages are searched for widgets, so a case with every page shown has no steps
        // here.
        for (QWidget *page : hidden)
            for (QWidget *c : page->findChildren<QWidget *>()) {
                if (c->focusPolicy() == Qt::NoFocus) continue;
                c->setFocus(Qt::OtherFocusReason);
                check(QStringLiteral("setFocus ") + c->objectName());
                // Whatever has the focus now gets the keys that edit the site grid.
                QWidget *f = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
                QTest::keyClick(f, Qt::Key_Insert);
                QTest::keyClick(f, Qt::Key_Down);
                check(QStringLiteral("keys after setFocus ") + c->objectName());
            }
    } else if (way.startsWith(QLatin1String("Tab through"))) {
        bar->setFocus();
        for (int i = 0; i < 300; ++i) {
            // The focus is read again before each press, because the key must go to the widget
            // where the previous Tab landed. With no focus at all the window itself gets it.
            QWidget *f = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
            QTest::keyClick(f, Qt::Key_Tab);
            check(QStringLiteral("Tab #%1").arg(i));
        }
    } else {
        // A way in the data table whose text matches no branch fails here, rather than passing
        // without having tried anything.
        QFAIL(qPrintable(QStringLiteral("no such way: ") + way));
    }

    if (walks) {
        QStringList missed;
        for (QWidget *p : shown)
            if (!visited.contains(p)) missed << p->objectName();
        // `visited` is filled by check(), the starting page included, so the order in which pages
        // were reached does not matter.
        QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("not reached: ") + missed.join(QLatin1Char(' '))));
    }
    // Nothing reached the site grid either.
    QCOMPARE(surface(w).tbFTP().rowCount(), ftpRows);
    // The row count alone would not reveal an existing row put into editing, so that is compared
    // as well.
    QCOMPARE(surface(w).tbFTP().editingRow(), -1);
    QCOMPARE(ps.prompts.errors(), QStringList());
}

// This test needs real widgets, focus and a window, hence the main function that creates a full
// QApplication.
QTEST_MAIN(TestHiddenPages)
#include "test_hidden_pages.moc"
