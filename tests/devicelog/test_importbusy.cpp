// "Carica Letture" while its folder is read: the import is held on its
// worker thread (the window's import hook) while the window's event loop runs
// a timer that acts on the window: the cabinet shown is still the one loaded
// before, commands that would change it are refused with a word and not
// carried out afterwards, and "Annulla" leaves the cabinet as it was.
#include "FMainTestSurface.h"
#include "LogFixture.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using gl::test::at;
using gl::test::LogFolder;
using gl::test::Row;

class TestImportBusy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void heldImport_data();
    void heldImport();

private:
    void click()
    {
        gl::guarded([&] { surface(*w).dxCaricaLettureClick(); });
    }
    static QString label(const TFRM_Main &m, const char *name)
    {
        return m.findChild<QLabel *>(QLatin1String(name))->text();
    }
    QStringList shown() const { return shown(*w); }
    // shown() without the status panels "N. record" and "Sec" (items 8 and 9).
    static QStringList withoutPanels(QStringList s)
    {
        s.remove(8, 2);
        return s;
    }
    // Everything "Carica Letture" changes that a test can read back.
    static QStringList shown(const TFRM_Main &m)
    {
        QStringList s{surface(m).cabinet()->folder(),
                      QString::number(surface(m).cdsLog()->recordCount()),
                      QString::number(surface(m).cdsMinMax()->recordCount()),
                      label(m, "lbMinutiAperturaVanoA"),
                      label(m, "lbMinutiAperturaVanoB"),
                      label(m, "lbTotaleBlackOUT"),
                      label(m, "lbTotaleEventiA"),
                      label(m, "lbProductCodeLetto"),
                      surface(m).statusPanelText(2),
                      surface(m).statusPanelText(3),
                      surface(m).pageGrafici()->edDataDa->date().toString(Qt::ISODate),
                      surface(m).pageGrafici()->edDataA->date().toString(Qt::ISODate),
                      QString::number(surface(m).cdsGrafico()->recordCount())};
        gl::MemTable &log = *surface(m).cdsLog();
        const int data = log.fieldByName(u"Data");
        for (int pos = 0; pos < log.recordCount(); ++pos) s << QString::number(log.floatAt(log.rowAt(pos), data));
        return s;
    }

    QTemporaryDir work;
    std::unique_ptr<gl::test::PromptsScope> scope;
    std::unique_ptr<TFRM_Main> w;
};

void TestImportBusy::initTestCase() { QDir::setCurrent(work.path()); } // the reference database lands here

void TestImportBusy::init()
{
    scope = std::make_unique<gl::test::PromptsScope>();
    w = std::make_unique<TFRM_Main>();
    scope->prompts.clear();
}

void TestImportBusy::cleanup()
{
    w.reset();
    scope.reset();
}

void TestImportBusy::heldImport_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("read to its end") << false;
    QTest::newRow("cancelled") << true;
}

void TestImportBusy::heldImport()
{
    QFETCH(bool, cancel);
    LogFolder before, next;
    before.write(QStringLiteral("logdb1.db"), {Row{at(2024, 4, 2, 9), {{"door", 1}, {"prod_code", "OLD"}}},
                                               Row{at(2024, 4, 2, 10), {{"door", 1}, {"eventi_A", 3}}}});
    next.write(QStringLiteral("logdb1.db"), {Row{at(2024, 5, 1, 9), {{"assenza_rete", 1}}},
                                             Row{at(2024, 5, 1, 10), {{"door_B", 2}, {"prod_code", "NEW"}}}});
    next.write(QStringLiteral("logdb2.db"), {Row{at(2024, 5, 2, 9), {{"door", 1}, {"prod_code", "NEW"}}}});

    // What a plain import of `next` shows, in a window of its own.
    QStringList expected;
    {
        TFRM_Main other;
        scope->prompts.answerFile(next.file(QStringLiteral("logdb1.db")));
        gl::guarded([&] { surface(other).dxCaricaLettureClick(); });
        expected = shown(other);
    }
    scope->prompts.clear();

    scope->prompts.answerFile(before.file(QStringLiteral("logdb1.db")));
    click();
    QCOMPARE(scope->prompts.errors(), QStringList());
    const QStringList loadedBefore = shown();
    QCOMPARE(surface(*w).cdsLog()->recordCount(), 2);

    QSemaphore entered, proceed;
    surface(*w).importStepHook() = [&](int) {
        entered.release();
        proceed.acquire();
    };
    QPushButton *annulla = surface(*w).pageDati()->btnAnnullaCaricamento;
    auto *delay = w->findChild<QSpinBox *>(QStringLiteral("edRitardoAllarme"));
    QVERIFY(delay);
    const int delayBefore = delay->value();
    bool timerRan = false;
    QStringList whileHeld, words;
    QTimer::singleShot(0, w.get(), [&] {
        const auto release = qScopeGuard([&] { proceed.release(1000); });
        timerRan = true;
        QVERIFY(entered.tryAcquire(1, 30000));
        QVERIFY(surface(*w).loading());
        QCoreApplication::processEvents(); // what the worker posted before it was held: the bar begins
        whileHeld = shown();
        QVERIFY(!annulla->isHidden());
        QVERIFY(!surface(*w).pageDati()->ProgressBar->isHidden());
        surface(*w).dxCaricaLetture()->click();
        words << surface(*w).StatusBar()->currentMessage();
        surface(*w).StatusBar()->clearMessage();
        surface(*w).dxBarExportExcel()->click();
        words << surface(*w).StatusBar()->currentMessage();
        surface(*w).StatusBar()->clearMessage();
        QTest::keyClick(delay, Qt::Key_Up);
        words << surface(*w).StatusBar()->currentMessage();
        if (cancel) QTest::mouseClick(annulla, Qt::LeftButton);
    });
    scope->prompts.answerFile(next.file(QStringLiteral("logdb1.db")));
    click();
    surface(*w).importStepHook() = nullptr;

    QVERIFY(timerRan); // the event loop ran while the folder was read
    // The window still shows the cabinet loaded before; the status panels say an import runs.
    QCOMPARE(withoutPanels(whileHeld), withoutPanels(loadedBefore));
    QCOMPARE(whileHeld.mid(8, 2), (QStringList{"Numero record: ", "Secondi: "}));
    const QString word = QStringLiteral("Caricamento in corso");
    QCOMPARE(words, (QStringList{word, word, word}));
    QCOMPARE(delay->value(), delayBefore);
    QVERIFY(!surface(*w).loading());
    QVERIFY(annulla->isHidden());
    QCOMPARE(scope->prompts.errors(), QStringList());
    // The refused commands were not carried out once the import ended: one
    // open dialog per import, no save dialog.
    QCOMPARE(scope->prompts.askedOf(gl::ScriptedPrompts::Kind::OpenFile).size(), 2);
    QCOMPARE(scope->prompts.askedOf(gl::ScriptedPrompts::Kind::SaveFile).size(), 0);
    if (cancel) {
        QCOMPARE(shown(), loadedBefore);
        QVERIFY(surface(*w).pageDati()->ProgressBar->isHidden());
    } else {
        QStringList got = shown();
        // The seconds the import took may differ between the two windows.
        got[9] = expected[9];
        QCOMPARE(got, expected);
    }
}

QTEST_MAIN(TestImportBusy)
#include "test_importbusy.moc"
