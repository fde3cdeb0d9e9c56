// Long work of the window ("Creo Grafico", "Export Excel", "Rapporto PDF",
// the "Episodi" evidence) while it runs: the work is held on its worker
// thread (the window's hook) while a timer acts on the window: the bar and
// "Annulla" show, a command that would change the cabinet is refused with a
// word and not carried out afterwards, and "Annulla" leaves the chart, the
// files and the register as they were, and the "Episodi" page empty.
#include "FMainTestSurface.h"
#include "LogFixture.h"
#include "TestSupport.h"

#include "ChartPage.h"
#include "ChartPlot.h"
#include "DemoLogs.h"
#include "EvidencePage.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using gl::test::at;
using gl::test::LogFolder;
using gl::test::Row;

namespace {

// Rows of the report register (none before the first report).
int registered(const TFRM_MainTestSurface &s)
{
    const QString exists = QStringLiteral("select name from sqlite_master where name = 'report_register'");
    if (gl::test::queryRows(s.SQLConnection(), exists).isEmpty()) return 0;
    return gl::test::queryRows(s.SQLConnection(), QStringLiteral("select count(*) from report_register"))
        .value(0)
        .toInt();
}

} // namespace

class TestLongWork : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        gl::devicelog::writeDemoReferenceDb(work_.filePath(QStringLiteral("Glacelog.db")));
        QDir::setCurrent(work_.path()); // the window opens it there
    }
    void heldWork_data();
    void heldWork();

private:
    QTemporaryDir work_;
};

void TestLongWork::heldWork_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("cancel");
    for (const char *c : {"chart", "export", "report", "episodes"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 to its end").arg(QLatin1String(c))))
            << QString::fromLatin1(c) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 cancelled").arg(QLatin1String(c))))
            << QString::fromLatin1(c) << true;
    }
}

void TestLongWork::heldWork()
{
    QFETCH(QString, command);
    QFETCH(bool, cancel);
    gl::test::PromptsScope scope;
    TFRM_Main w;
    const TFRM_MainTestSurface s(w);
    LogFolder logs;
    logs.write(QStringLiteral("logdb1.db"),
               {Row{at(2024, 4, 2, 9), {{"door", 1}}}, Row{at(2024, 4, 2, 10), {}}, Row{at(2024, 4, 3, 10), {}}});
    scope.prompts.answerFile(logs.file(QStringLiteral("logdb1.db")));
    gl::guarded([&] { s.dxCaricaLettureClick(); });
    QVERIFY2(scope.prompts.errors().isEmpty(), qPrintable(scope.prompts.errors().join(u'|')));
    QCOMPARE(s.cdsGrafico()->recordCount(), 3); // the loaded range, charted at once
    scope.prompts.clear();

    const int registeredBefore = registered(s);
    const QString target = work_.filePath(command + (command == QLatin1String("export") ? ".xlsx" : ".pdf"));
    QFile::remove(target);
    QSemaphore entered, proceed;
    s.workStartHook() = [&] {
        entered.release();
        proceed.acquire();
    };
    bool timerRan = false;
    QStringList words;
    QTimer::singleShot(0, &w, [&] {
        const auto release = qScopeGuard([&] { proceed.release(1000); });
        timerRan = true;
        QVERIFY(entered.tryAcquire(1, 30000));
        QVERIFY(s.working());
        QVERIFY(!s.pbLavoro()->isHidden());
        QVERIFY(!s.btnAnnullaLavoro()->isHidden());
        // Through the mouse, as a user would: the filter refuses the press.
        QTest::mouseClick(s.dxCaricaLetture(), Qt::LeftButton);
        words << s.StatusBar()->currentMessage();
        s.StatusBar()->clearMessage();
        s.dxBarExportExcel()->click(); // a command reached otherwise refuses itself
        words << s.StatusBar()->currentMessage();
        if (cancel) QTest::mouseClick(s.btnAnnullaLavoro(), Qt::LeftButton);
    });
    const int episodesBefore = int(s.EvidenzaEpisodi()->evidence().episodes.size());
    if (command == QLatin1String("episodes")) {
        QVERIFY(episodesBefore > 0); // the door opened
        s.EvidenzaEpisodi()->refreshNow();
    } else if (command == QLatin1String("chart")) {
        // A range holding the last day alone: a build that ends shows one reading.
        s.pageGrafici()->edDataDa->setDate(QDate(2024, 4, 3));
        QTest::mouseClick(s.pageGrafici()->btnCalcoloCDSperGrafico, Qt::LeftButton);
    } else {
        scope.prompts.answerFile(target);
        gl::guarded([&] {
            if (command == QLatin1String("export")) s.dxBarExportExcelClick();
            else s.dxBarRapportoPDFClick();
        });
    }
    s.workStartHook() = nullptr;

    QVERIFY(timerRan); // the event loop ran while the work was held
    const QString word = QStringLiteral("Operazione in corso");
    QCOMPARE(words, (QStringList{word, word}));
    QVERIFY(!s.working());
    QVERIFY(s.btnAnnullaLavoro()->isHidden());
    QVERIFY(s.pbLavoro()->isHidden());
    QCOMPARE(scope.prompts.errors(), QStringList());
    // The refused commands were not carried out afterwards: no open dialog, one save dialog at most.
    QCOMPARE(scope.prompts.askedOf(gl::ScriptedPrompts::Kind::OpenFile).size(), 0);
    QCOMPARE(scope.prompts.askedOf(gl::ScriptedPrompts::Kind::SaveFile).size(),
             command == QLatin1String("export") || command == QLatin1String("report") ? 1 : 0);
    if (command == QLatin1String("episodes")) {
        // Cancelled, the page shows nothing rather than what may be of readings no longer loaded.
        QCOMPARE(int(s.EvidenzaEpisodi()->evidence().episodes.size()), cancel ? 0 : episodesBefore);
        QCOMPARE(s.EvidenzaEpisodi()->cxGridEpisodiView->rowCount(), cancel ? 0 : episodesBefore);
    } else if (command == QLatin1String("chart")) {
        QCOMPARE(s.cdsGrafico()->recordCount(), cancel ? 3 : 1);
        QCOMPARE(s.pageGrafici()->chartPlot->loadedPoints(0), cancel ? 3 : 1);
    } else {
        QCOMPARE(QFileInfo::exists(target), !cancel);
        // Nothing else beside the target: no temporary file left.
        QCOMPARE(QDir(work_.path()).entryList({QStringLiteral(".glacelog-*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }
    if (command == QLatin1String("report")) // registered when written, the register as it was when cancelled
        QCOMPARE(registered(s), registeredBefore + (cancel ? 0 : 1));
}

QTEST_MAIN(TestLongWork)
#include "test_longwork.moc"
