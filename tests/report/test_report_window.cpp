// "Rapporto PDF" in the window: the save dialog, the range of the chart's
// date editors, the language shown, the question for a changed extension,
// the error box, and the readings grid left where it was.
#include "DateTime.h"
#include "DemoLogs.h"
#include "EvidencePage.h"
#include "FMainTestSurface.h"
#include "ReportContent.h"
#include "ReportTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace gl;
using Kind = ScriptedPrompts::Kind;

class TestReportWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void writesTheReportOfTheChartRange();
    void followsTheLanguageShown();
    void takesTheAlarmDelayOfEpisodi();
    void scopeAskedFirst_data();
    void scopeAskedFirst();
    void headerSaysWhatItJudgedBy();
    void replacedExtensionAsks_data();
    void replacedExtensionAsks();
    void unwritableFolderShowsError();

private:
    QTemporaryDir work_;
    QString logs_;
    std::unique_ptr<test::PromptsScope> scope_;
    std::unique_ptr<TFRM_Main> w_;
};

void TestReportWindow::initTestCase()
{
    // The window opens its reference database in the working folder.
    QDir::setCurrent(work_.path());
    devicelog::writeDemoReferenceDb(work_.filePath(QStringLiteral("Glacelog.db")));
    logs_ = work_.filePath(QStringLiteral("logs"));
    devicelog::writeDemoLogs(logs_);
}

void TestReportWindow::init()
{
    scope_ = std::make_unique<test::PromptsScope>();
    w_ = std::make_unique<TFRM_Main>();
    w_->show();
    QCoreApplication::processEvents();
    scope_->prompts.answerFile(logs_ + QStringLiteral("/logdb1.db"));
    surface(*w_).dxCaricaLettureClick();
    QVERIFY(surface(*w_).cdsLog()->recordCount() > 0);
    scope_->prompts.clear();
}

void TestReportWindow::cleanup()
{
    w_.reset();
    scope_.reset();
}

void TestReportWindow::writesTheReportOfTheChartRange()
{
    // The user narrows the chart's range to the day of the blackout and puts the grid on some reading.
    surface(*w_).pageGrafici()->edDataDa->setDate(QDate(2025, 11, 6));
    surface(*w_).pageGrafici()->edDataA->setDate(QDate(2025, 11, 6));
    surface(*w_).cdsLog()->moveTo(1234);
    const QString path = work_.filePath(QStringLiteral("day"));
    scope_->prompts.answerChoice(int(report::ReportScope::Full));
    scope_->prompts.answerFile(path);
    surface(*w_).dxBarRapportoPDF()->click();

    const auto asked = scope_->prompts.askedOf(Kind::SaveFile);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].file.defaultExt, QStringLiteral("pdf"));
    QCOMPARE(asked[0].file.filter, QStringLiteral("PDF |*.pdf"));
    QCOMPARE(asked[0].file.proposedName, QStringLiteral("Rapporto 06-11-2025 al 06-11-2025.pdf"));
    QVERIFY(asked[0].file.overwritePrompt);
    QVERIFY2(scope_->prompts.errors().isEmpty(), qPrintable(scope_->prompts.errors().join('\n')));
    QCOMPARE(surface(*w_).cdsLog()->recNo(), 1234);

    const test::PdfFacts pdf = test::readPdf(path + QStringLiteral(".pdf"));
    QVERIFY(pdf.pages >= 1);
    QCOMPARE(pdf.images, 0);
    QVERIFY(pdf.text.contains(surface(*w_).pageDati()->lbProductCodeLetto->text()));
    QVERIFY(pdf.text.contains(dt::formatDmySlash(dt::fromParts(2025, 11, 6)) + QStringLiteral(" - ") +
                              dt::formatDmySlash(dt::fromParts(2025, 11, 6))));
    for (const char *f : {"logdb1.db", "logdb2.db", "logdb3.db"}) QVERIFY(pdf.text.contains(QLatin1String(f)));
    // The day's blackout and its alarm are there; the days around it are not.
    QVERIFY(
        test::readEpisodeList(path + QStringLiteral(".pdf")).starts.contains(QStringLiteral("06/11/2025 02:10:00")));
    QVERIFY(pdf.text.contains(QStringLiteral("VANO A: 1 allarme")));
    QVERIFY(!pdf.text.contains(QStringLiteral("05/11/2025")));
    QVERIFY(!pdf.text.contains(QStringLiteral("07/11/2025")));
}

void TestReportWindow::followsTheLanguageShown()
{
    surface(*w_).SQLConnection().exec(QStringLiteral("INSERT INTO traduzioni (Lingua, Italiano, Desc_Lingua) "
                                                     "VALUES ('EN', 'Riepilogo', 'Summary')"));
    surface(*w_).pageDati()->cbLingua->setCurrentIndex(
        surface(*w_).pageDati()->cbLingua->findData(QStringLiteral("EN")));
    surface(*w_).cbLinguaClick();
    const QString path = work_.filePath(QStringLiteral("en.pdf"));
    scope_->prompts.answerFile(path);
    surface(*w_).dxBarRapportoPDF()->click();
    const QString text = test::readPdf(path).text;
    QVERIFY(text.contains(QStringLiteral("Summary")));
    QVERIFY(!text.contains(QStringLiteral("Riepilogo")));
    // Event messages in the language shown, as the arrows decode them.
    QVERIFY(text.contains(QStringLiteral("High temperature alarm")));
    // Texts without a row yet stay Italian, and now have one.
    QVERIFY(text.contains(QStringLiteral("Allarmi ed episodi")));
    QCOMPARE(test::queryRows(surface(*w_).SQLConnection(),
                             QStringLiteral("SELECT Desc_Lingua FROM traduzioni WHERE Lingua = "
                                            "'EN' AND Italiano = 'Allarmi ed episodi'")),
             QStringList{QStringLiteral("Allarmi ed episodi")});
}

void TestReportWindow::scopeAskedFirst_data()
{
    QTest::addColumn<int>("answer"); // -1: cancelled
    QTest::addColumn<bool>("episodes");
    QTest::addColumn<bool>("doors");
    QTest::newRow("summary") << int(report::ReportScope::Summary) << false << false;
    QTest::newRow("alarms") << int(report::ReportScope::Alarms) << true << false;
    QTest::newRow("full") << int(report::ReportScope::Full) << true << true;
    QTest::newRow("cancelled") << -1 << false << false;
}

void TestReportWindow::scopeAskedFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, episodes);
    QFETCH(bool, doors);
    const QString path = work_.filePath(QStringLiteral("scope-%1.pdf").arg(QTest::currentDataTag()));
    if (answer < 0) scope_->prompts.cancelChoice();
    else scope_->prompts.answerChoice(answer);
    scope_->prompts.answerFile(path);
    surface(*w_).dxBarRapportoPDF()->click();
    QVERIFY2(scope_->prompts.errors().isEmpty(), qPrintable(scope_->prompts.errors().join('\n')));
    const auto asked = scope_->prompts.asked();
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked[0].kind, Kind::Choice);
    QCOMPARE(asked[0].items, report::scopeLabels());
    QCOMPARE(asked[0].current, int(report::ReportScope::Alarms));
    if (answer < 0) {
        // Nothing more is asked, nothing written.
        QCOMPARE(asked.size(), 1);
        QVERIFY(!QFileInfo::exists(path));
        return;
    }
    const QString text = test::readPdf(path).text;
    QVERIFY(text.contains(QStringLiteral("Limiti del controllore")));
    QCOMPARE(text.contains(QStringLiteral("Allarmi ed episodi")), episodes);
    // The demo's excursion is listed with the blackout around it; the doors of other days only in full.
    QCOMPARE(test::readEpisodeList(path).starts.contains(QStringLiteral("06/11/2025 02:41:30")), episodes);
    QCOMPARE(text.contains(QStringLiteral("Blackout 02:10:00 (0:45:00)")), episodes);
    QCOMPARE(test::readEpisodeList(path).starts.size() > 1, doors);
}

void TestReportWindow::headerSaysWhatItJudgedBy()
{
    // A profile's own limits for compartment A, a cumulative delay for B.
    evidence::EvidenceOptions o = surface(*w_).cabinet()->evidenceOptions();
    o.profile = QStringLiteral("Farmaci 2-8");
    o.a.limits = evidence::TemperatureRange{2.0, 8.0};
    o.a.warn = evidence::TemperatureRange{3.0, 7.0};
    o.b.delayS = 900;
    o.b.delayMode = evidence::DelayMode::Cumulative;
    surface(*w_).cabinet()->setEvidenceOptions(o);
    const QString path = work_.filePath(QStringLiteral("profile.pdf"));
    scope_->prompts.answerFile(path);
    surface(*w_).dxBarRapportoPDF()->click();
    QVERIFY2(scope_->prompts.errors().isEmpty(), qPrintable(scope_->prompts.errors().join('\n')));
    // The PDF sets "fi" as its ligature; the reader reads it as two letters.
    const QString text = test::readPdf(path).text.replace(QChar(0xFB01), QStringLiteral("fi"));
    QVERIFY2(text.contains(QStringLiteral("Profilo Farmaci 2-8: Limiti dell'utente")), qPrintable(text.left(2000)));
    QVERIFY(text.contains(QStringLiteral("VANO A 0:00:00 (singolo), VANO B 0:15:00 (cumulativo)")));
    // The limits in force: A's from the profile with its warning band, B's as the controller logged them.
    const QString layout = QString::fromUtf8(
        test::runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}).out);
    QVERIFY2(layout.contains(QRegularExpression(
                 QStringLiteral("VANO A\\s+Limiti dell'utente\\s+2.0 °C\\s+8.0 °C\\s+3.0 °C\\s+7.0 °C"))),
             qPrintable(layout.left(3000)));
    QVERIFY(layout.contains(
        QRegularExpression(QStringLiteral("VANO B\\s+Limiti del controllore\\s+-25.0 °C\\s+-12.0 °C\\s+-\\s+-"))));
}

void TestReportWindow::takesTheAlarmDelayOfEpisodi()
{
    // The blackout's excursion lasts 14 minutes: no alarm once the delay is 15.
    surface(*w_).EvidenzaEpisodi()->edRitardoAllarme->setValue(15);
    const QString path = work_.filePath(QStringLiteral("delay.pdf"));
    scope_->prompts.answerFile(path);
    surface(*w_).dxBarRapportoPDF()->click();
    const QString text = test::readPdf(path).text;
    QVERIFY(text.contains(QStringLiteral("VANO A: Nessun allarme")));
    QVERIFY(text.contains(QStringLiteral("Ritardo di allarme: 0:15:00")));
}

void TestReportWindow::replacedExtensionAsks_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("replace") << true;
    QTest::newRow("keep") << false;
}

void TestReportWindow::replacedExtensionAsks()
{
    QFETCH(bool, yes);
    // "old.txt" becomes "old.txt.pdf", which exists: the dialog asked about the other name.
    const QString typed = work_.filePath(QStringLiteral("old.txt"));
    const QString written = typed + QStringLiteral(".pdf");
    QFile f(written);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("earlier");
    f.close();
    scope_->prompts.answerFile(typed);
    scope_->prompts.answerQuestion(yes);
    surface(*w_).dxBarRapportoPDF()->click();
    QCOMPARE(scope_->prompts.questions().size(), 1);
    QVERIFY(scope_->prompts.questions()[0].contains(QDir::toNativeSeparators(written)));
    QCOMPARE(test::readPdf(written).pages > 0, yes);
    QVERIFY(!QFileInfo::exists(typed));
    QFile::remove(written);
}

void TestReportWindow::unwritableFolderShowsError()
{
    scope_->prompts.answerFile(QStringLiteral("/nonexistent/folder/r.pdf"));
    surface(*w_).dxBarRapportoPDF()->click();
    QCOMPARE(scope_->prompts.errors().size(), 1);
    QVERIFY(scope_->prompts.errors()[0].contains(QStringLiteral("Impossibile scrivere il file")));
}

QTEST_MAIN(TestReportWindow)
#include "test_report_window.moc"
