// "Carica Letture" in the main window: the open dialog, what the header
// labels, panels, chart title and date editors show after an import, after
// a cancelled dialog and after an error.
#include "ChartTableBuild.h"
#include "DateTime.h"
#include "FMain.h"
#include "LogFixture.h"
#include "TestSupport.h"

#include <QApplication>
#include <QTest>

using gl::test::at;
using gl::test::LogFolder;
using gl::test::Row;

class TestImportWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void importFillsTheWindow();
    void cancelKeepsWhatIsLoaded();
    void cancelBeforeAnyImport();
    void errorShowsWhatWasLoaded();
    void folderWithoutReadings();

private:
    void click() { gl::guarded([&] { w->dxCaricaLettureClick(); }); }
    QString label(const char *name) const { return w->findChild<QLabel *>(QLatin1String(name))->text(); }
    QStringList counterLabels() const
    {
        return {label("lbMinutiAperturaVanoA"), label("lbMinutiAperturaVanoB"), label("lbTotaleBlackOUT"),
                label("lbTotaleEventiA"), label("lbTotaleEventiB"), label("lbTotaleEventiMONITOR")};
    }
    void writeCabinet(LogFolder &f)
    {
        f.write(QStringLiteral("logdb1.db"), {Row{at(2024, 4, 2, 9), {{"door", 1}, {"prod_code", "OLD"}}},
                                              Row{at(2024, 4, 2, 10), {{"door", 1}, {"eventi_A", 3}}}});
        f.write(QStringLiteral("logdb2.db"), {Row{at(2024, 4, 1, 9), {{"door", 1}, {"assenza_rete", 1}}},
                                              Row{at(2024, 4, 3, 9), {{"door_B", 2}, {"prod_code", "GL-600"}}}});
        f.writeBytes(QStringLiteral("settings.db"), {});
    }

    QTemporaryDir work;
    std::unique_ptr<gl::test::PromptsScope> scope;
    std::unique_ptr<TFRM_Main> w;
};

void TestImportWindow::initTestCase() { QDir::setCurrent(work.path()); } // the reference database lands here

void TestImportWindow::init()
{
    scope = std::make_unique<gl::test::PromptsScope>();
    w = std::make_unique<TFRM_Main>();
    scope->prompts.clear();
}

void TestImportWindow::cleanup()
{
    w.reset();
    scope.reset();
}

void TestImportWindow::importFillsTheWindow()
{
    LogFolder f;
    writeCabinet(f);
    scope->prompts.answerFile(f.file("logdb2.db"));
    w->cdsGrafico->append();
    w->cdsGrafico->post();
    click();
    QCOMPARE(scope->prompts.errors(), QStringList());
    const auto asked = scope->prompts.askedOf(gl::ScriptedPrompts::Kind::OpenFile);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].file.filter, QStringLiteral("Dati|*.db"));

    QCOMPARE(w->cdsLog->recordCount(), 4);
    // The chart shows the loaded range at once, as "Creo Grafico" over the date editors would.
    QCOMPARE(w->cdsGrafico->recordCount(), 4);
    // door 1, 1 | 1, 0: one run across the files of three readings counts 2.
    QCOMPARE(counterLabels(), (QStringList{"60 sec", "30 sec", "1", "1", "0", "0"}));
    QCOMPARE(label("lbProductCodeLetto"), QStringLiteral("GL-600"));
    QCOMPARE(w->chartTitleText(), gl::chart::chartTitleLines(QStringLiteral("GL-600"), gl::dt::fromParts(2024, 4, 1),
                                                              gl::dt::fromParts(2024, 4, 3)).join('\n'));
    QCOMPARE(w->statusPanelText(2), QStringLiteral("N. record: 4"));
    QCOMPARE(w->statusPanelText(3), QStringLiteral("Sec: 0"));
    QCOMPARE(w->edDataDa->date(), QDate(2024, 4, 1));
    QCOMPARE(w->edDataA->date(), QDate(2024, 4, 3)); // last reading appended, of the last file
    QCOMPARE(w->ProgressBar->maximum(), 3);           // every .db of the folder
    QCOMPARE(w->ProgressBar->value(), 2);             // the two log files
    QVERIFY(w->ProgressBar->isHidden());
    QVERIFY(!w->cdsLog->controlsDisabled());
    QVERIFY(!w->cdsMinMax->controlsDisabled());
    QCOMPARE(gl::test::openFilesUnder(f.path()), QStringList());
    QCOMPARE(w->cdsLog->recNo(), 0);
    QCOMPARE(w->cdsMinMax->recordCount(), 3);
}

void TestImportWindow::cancelKeepsWhatIsLoaded()
{
    LogFolder f;
    writeCabinet(f);
    scope->prompts.answerFile(f.file("logdb1.db"));
    click();
    const QStringList labels = counterLabels();
    w->cdsLog->last();
    scope->prompts.cancelFile();
    click();
    QCOMPARE(scope->prompts.errors(), QStringList());
    // The dialog proposes the file chosen last.
    QCOMPARE(scope->prompts.askedOf(gl::ScriptedPrompts::Kind::OpenFile).last().file.proposedName, f.file("logdb1.db"));
    QCOMPARE(w->cdsLog->recordCount(), 4);
    QCOMPARE(w->cdsLog->recNo(), 0);
    QCOMPARE(counterLabels(), labels);
    QCOMPARE(w->statusPanelText(2), QStringLiteral("N. record: 4"));
    QCOMPARE(w->statusPanelText(3), QStringLiteral("Sec: 0"));
    QCOMPARE(w->edDataDa->date(), QDate(2024, 4, 1));
    QCOMPARE(w->edDataA->date(), QDate(2024, 4, 3)); // the current row before the first-row move
    QVERIFY(!w->cdsLog->controlsDisabled());
}

void TestImportWindow::cancelBeforeAnyImport()
{
    w->setStatusPanelText(3, QString());
    scope->prompts.cancelFile();
    click();
    QCOMPARE(counterLabels(), QStringList(6, QStringLiteral("...")));
    QCOMPARE(label("lbProductCodeLetto"), QStringLiteral("..."));
    QCOMPARE(w->statusPanelText(2), QStringLiteral("N. record: 0"));
    QCOMPARE(w->statusPanelText(3), QString());
    QCOMPARE(w->edDataDa->date(), QDate(1899, 12, 30));
    QCOMPARE(w->edDataA->date(), QDate(1899, 12, 30));
    QVERIFY(!w->cdsLog->controlsDisabled());
    QVERIFY(!w->cdsMinMax->controlsDisabled());
}

void TestImportWindow::errorShowsWhatWasLoaded()
{
    LogFolder f;
    f.write(QStringLiteral("logdb1.db"), {Row{at(2024, 4, 1, 9), {{"door", 1}}},
                                          Row{at(2024, 4, 2, 9), {{"eventi_monitor", 1}, {"prod_code", "FIRST"}}}});
    f.write(QStringLiteral("logdb2.db"), {Row{at(2024, 4, 3, 9)}, Row{at(2024, 4, 4, 9), {{"Data", "04/04/2024"}}}});
    scope->prompts.answerFile(f.file("logdb1.db"));
    click();
    const QStringList errors = scope->prompts.errors();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains("logdb2.db: row id 2, column Data: '04/04/2024'"), qPrintable(errors[0]));
    QCOMPARE(w->cdsLog->recordCount(), 3);
    QCOMPARE(counterLabels(), (QStringList{"30 sec", "0 sec", "0", "0", "0", "1"}));
    QCOMPARE(label("lbProductCodeLetto"), QStringLiteral("FIRST"));
    QCOMPARE(w->chartTitleText(), gl::chart::chartTitleLines(QStringLiteral("FIRST"), gl::dt::fromParts(2024, 4, 1),
                                                              gl::dt::fromParts(2024, 4, 3)).join('\n'));
    QCOMPARE(w->statusPanelText(2), QStringLiteral("N. record: 3"));
    QCOMPARE(w->statusPanelText(3), QStringLiteral("Sec: 0"));
    QCOMPARE(w->edDataDa->date(), QDate(2024, 4, 1));
    QCOMPARE(w->edDataA->date(), QDate(2024, 4, 3));
    QVERIFY(w->ProgressBar->isHidden());
    QVERIFY(!w->cdsLog->controlsDisabled());
    QVERIFY(!w->cdsMinMax->controlsDisabled());
    QCOMPARE(gl::test::openFilesUnder(f.path()), QStringList());
    QCOMPARE(w->cdsLog->state(), gl::MemTable::State::Browse);
    QCOMPARE(w->cdsMinMax->recordCount(), 3);
}

void TestImportWindow::folderWithoutReadings()
{
    LogFolder f;
    f.writeBytes(QStringLiteral("other.db"), {});
    f.write(QStringLiteral("logdb1.db"), {});
    scope->prompts.answerFile(f.file("other.db"));
    click();
    QCOMPARE(scope->prompts.errors(), QStringList());
    QCOMPARE(w->cdsLog->recordCount(), 0);
    QCOMPARE(w->statusPanelText(2), QStringLiteral("N. record: 0"));
    QCOMPARE(counterLabels(), (QStringList{"0 sec", "0 sec", "0", "0", "0", "0"}));
    QCOMPARE(label("lbProductCodeLetto"), QString()); // an empty table's last prod_code
    QCOMPARE(w->chartTitleText(), QString());
    QCOMPARE(w->edDataDa->date(), QDate(1899, 12, 30));
    QCOMPARE(w->edDataA->date(), QDate(1899, 12, 30));

    // No log file at all: the chart title takes the product-code label's earlier text.
    LogFolder other;
    other.writeBytes(QStringLiteral("other.db"), {});
    w->lbProductCodeLetto->setText(QStringLiteral("EARLIER"));
    scope->prompts.answerFile(other.file("other.db"));
    click();
    QCOMPARE(label("lbProductCodeLetto"), QStringLiteral("EARLIER"));
    QCOMPARE(w->chartTitleText(), QStringLiteral("EARLIER"));
    QCOMPARE(w->ProgressBar->maximum(), 1);
    QCOMPARE(w->ProgressBar->value(), 0);
}

QTEST_MAIN(TestImportWindow)
#include "test_importwindow.moc"
