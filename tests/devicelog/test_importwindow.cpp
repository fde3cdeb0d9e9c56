// "Carica Letture" in the main window: the open dialog, what the header
// labels, panels, chart title and date editors show after an import, after
// a cancelled dialog and after an error.
#include "ChartTableBuild.h"
#include "DateTime.h"
#include "FMainTestSurface.h"
#include "LogFixture.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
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
    void refusedFolderKeepsWhatIsLoaded_data();
    void refusedFolderKeepsWhatIsLoaded();
    void nothingReadClearsTheProductCode_data();
    void nothingReadClearsTheProductCode();
    void damagedWalWarnsInTheStatusBar();
    void outsideProductCodes_data();
    void outsideProductCodes();

private:
    void click()
    {
        // Runs the button's handler inside guarded(); the tests find a failed import afterwards in
        // prompts.errors().
        gl::guarded([&] { surface(*w).dxCaricaLettureClick(); });
    }
    // name must be the object name of a QLabel in the window; the pointer from findChild is used
    // unchecked.
    QString label(const char *name) const { return w->findChild<QLabel *>(QLatin1String(name))->text(); }
    QStringList counterLabels() const
    {
        // The expected lists in the tests follow this order: door A, door B, blackout, events A,
        // events B, MONITOR.
        return {label("lbMinutiAperturaVanoA"), label("lbMinutiAperturaVanoB"), label("lbTotaleBlackOUT"),
                label("lbTotaleEventiA"),       label("lbTotaleEventiB"),       label("lbTotaleEventiMONITOR")};
    }
    void writeCabinet(LogFolder &f)
    {
        // In file order door runs 1, 1, 1, 0, but by date the first reading of logdb2.db comes
        // first. Results that depend on reading order and results that depend on date order can
        // therefore be told apart.
        f.write(QStringLiteral("logdb1.db"), {Row{at(2024, 4, 2, 9), {{"door", 1}, {"prod_code", "OLD"}}},
                                              Row{at(2024, 4, 2, 10), {{"door", 1}, {"eventi_A", 3}}}});
        f.write(QStringLiteral("logdb2.db"), {Row{at(2024, 4, 1, 9), {{"door", 1}, {"assenza_rete", 1}}},
                                              Row{at(2024, 4, 3, 9), {{"door_B", 2}, {"prod_code", "GL-600"}}}});
        // An empty .db that is no log file: it raises the progress maximum to 3 but is not read.
        f.writeBytes(QStringLiteral("settings.db"), {});
    }
    // The chart title once the cabinet's readings (1 to 3 April 2024) are charted, as an import does.
    static QString chartedTitle(const char *code)
    {
        // Built with the program's own title function, so the tests check which code and date
        // range reach the title, not its wording.
        return gl::chart::chartTitleLines(QLatin1String(code), gl::dt::fromParts(2024, 4, 1),
                                          gl::dt::fromParts(2024, 4, 3))
            .join(QLatin1Char('\n'));
    }

    // Members are destroyed in reverse order, so the window goes before the prompts, and both
    // before the folder that serves as current directory.
    QTemporaryDir work;
    std::unique_ptr<gl::test::PromptsScope> scope;
    std::unique_ptr<TFRM_Main> w;
};

void TestImportWindow::initTestCase() { QDir::setCurrent(work.path()); } // the reference database lands here

void TestImportWindow::init()
{
    // The prompt script must stand before the window is made. clear() then drops whatever
    // construction put into it, so the tests count only their own dialogs and errors.
    scope = std::make_unique<gl::test::PromptsScope>();
    w = std::make_unique<TFRM_Main>();
    scope->prompts.clear();
}

void TestImportWindow::cleanup()
{
    // The window goes first, while the prompts it may still use exist.
    w.reset();
    scope.reset();
}

void TestImportWindow::importFillsTheWindow()
{
    LogFolder f;
    writeCabinet(f);
    scope->prompts.answerFile(f.file("logdb2.db"));
    surface(*w).cdsGrafico()->append();
    surface(*w).cdsGrafico()->post();
    click();
    QCOMPARE(scope->prompts.errors(), QStringList());
    const auto asked = scope->prompts.askedOf(gl::ScriptedPrompts::Kind::OpenFile);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].file.filter, QStringLiteral("Dati|*.db"));

    QCOMPARE(surface(*w).cdsLog()->recordCount(), 4);
    // The chart shows the loaded range at once, as "Creo Grafico" over the date editors would.
    QCOMPARE(surface(*w).cdsGrafico()->recordCount(), 4);
    // door 1, 1 | 1, 0: one run across the files of three readings counts 2.
    QCOMPARE(counterLabels(), (QStringList{"60 sec", "30 sec", "1", "1", "0", "0"}));
    QCOMPARE(label("lbProductCodeLetto"), QStringLiteral("GL-600"));
    QCOMPARE(surface(*w).pageGrafici()->titleText(), chartedTitle("GL-600"));
    QCOMPARE(surface(*w).statusPanelText(2), QStringLiteral("N. record: 4"));
    QCOMPARE(surface(*w).statusPanelText(3), QStringLiteral("Sec: 0"));
    QCOMPARE(surface(*w).pageGrafici()->edDataDa->date(), QDate(2024, 4, 1));
    QCOMPARE(surface(*w).pageGrafici()->edDataA->date(), QDate(2024, 4, 3)); // last reading appended, of the last file
    QCOMPARE(surface(*w).pageDati()->ProgressBar->maximum(), 3);             // every .db of the folder
    QCOMPARE(surface(*w).pageDati()->ProgressBar->value(), 2);               // the two log files
    QVERIFY(surface(*w).pageDati()->ProgressBar->isHidden());
    QVERIFY(!surface(*w).cdsLog()->controlsDisabled());
    QVERIFY(!surface(*w).cdsMinMax()->controlsDisabled());
    QCOMPARE(gl::test::openFilesUnder(f.path()), QStringList());
    QCOMPARE(surface(*w).cdsLog()->recNo(), 0);
    QCOMPARE(surface(*w).cdsMinMax()->recordCount(), 3);
}

void TestImportWindow::cancelKeepsWhatIsLoaded()
{
    LogFolder f;
    writeCabinet(f);
    scope->prompts.answerFile(f.file("logdb1.db"));
    click();
    const QStringList labels = counterLabels();
    surface(*w).cdsLog()->last();
    scope->prompts.cancelFile();
    click();
    QCOMPARE(scope->prompts.errors(), QStringList());
    // The dialog proposes the file chosen last.
    QCOMPARE(scope->prompts.askedOf(gl::ScriptedPrompts::Kind::OpenFile).last().file.proposedName, f.file("logdb1.db"));
    QCOMPARE(surface(*w).cdsLog()->recordCount(), 4);
    QCOMPARE(surface(*w).cdsLog()->recNo(), 0);
    QCOMPARE(counterLabels(), labels);
    QCOMPARE(surface(*w).statusPanelText(2), QStringLiteral("N. record: 4"));
    QCOMPARE(surface(*w).statusPanelText(3), QStringLiteral("Sec: 0"));
    QCOMPARE(surface(*w).pageGrafici()->edDataDa->date(), QDate(2024, 4, 1));
    QCOMPARE(surface(*w).pageGrafici()->edDataA->date(),
             QDate(2024, 4, 3)); // the current row before the first-row move
    QVERIFY(!surface(*w).cdsLog()->controlsDisabled());
}

void TestImportWindow::cancelBeforeAnyImport()
{
    surface(*w).setStatusPanelText(3, QString());
    scope->prompts.cancelFile();
    click();
    QCOMPARE(counterLabels(), QStringList(6, QStringLiteral("...")));
    QCOMPARE(label("lbProductCodeLetto"), QStringLiteral("..."));
    QCOMPARE(surface(*w).statusPanelText(2), QStringLiteral("N. record: 0"));
    QCOMPARE(surface(*w).statusPanelText(3), QString());
    QCOMPARE(surface(*w).pageGrafici()->edDataDa->date(), QDate(1899, 12, 30));
    QCOMPARE(surface(*w).pageGrafici()->edDataA->date(), QDate(1899, 12, 30));
    QVERIFY(!surface(*w).cdsLog()->controlsDisabled());
    QVERIFY(!surface(*w).cdsMinMax()->controlsDisabled());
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
    // The import's English text, in the window's Italian.
    QVERIFY2(errors[0].contains("logdb2.db: riga id 2, colonna Data: '04/04/2024' non è una data e ora"),
             qPrintable(errors[0]));
    QCOMPARE(surface(*w).cdsLog()->recordCount(), 3);
    QCOMPARE(counterLabels(), (QStringList{"30 sec", "0 sec", "0", "0", "0", "1"}));
    QCOMPARE(label("lbProductCodeLetto"), QStringLiteral("FIRST"));
    QCOMPARE(surface(*w).pageGrafici()->titleText(), chartedTitle("FIRST"));
    QCOMPARE(surface(*w).statusPanelText(2), QStringLiteral("N. record: 3"));
    QCOMPARE(surface(*w).statusPanelText(3), QStringLiteral("Sec: 0"));
    QCOMPARE(surface(*w).pageGrafici()->edDataDa->date(), QDate(2024, 4, 1));
    QCOMPARE(surface(*w).pageGrafici()->edDataA->date(), QDate(2024, 4, 3));
    QVERIFY(surface(*w).pageDati()->ProgressBar->isHidden());
    QVERIFY(!surface(*w).cdsLog()->controlsDisabled());
    QVERIFY(!surface(*w).cdsMinMax()->controlsDisabled());
    QCOMPARE(gl::test::openFilesUnder(f.path()), QStringList());
    QCOMPARE(surface(*w).cdsLog()->state(), gl::MemTable::State::Browse);
    QCOMPARE(surface(*w).cdsMinMax()->recordCount(), 3);
}

void TestImportWindow::folderWithoutReadings()
{
    LogFolder f;
    f.writeBytes(QStringLiteral("other.db"), {});
    f.write(QStringLiteral("logdb1.db"), {});
    scope->prompts.answerFile(f.file("other.db"));
    click();
    QCOMPARE(scope->prompts.errors(), QStringList());
    QCOMPARE(surface(*w).cdsLog()->recordCount(), 0);
    QCOMPARE(surface(*w).statusPanelText(2), QStringLiteral("N. record: 0"));
    QCOMPARE(counterLabels(), (QStringList{"0 sec", "0 sec", "0", "0", "0", "0"}));
    QCOMPARE(label("lbProductCodeLetto"), QString()); // an empty table's last prod_code
    QCOMPARE(surface(*w).pageGrafici()->titleText(), QString());
    QCOMPARE(surface(*w).pageGrafici()->edDataDa->date(), QDate(1899, 12, 30));
    QCOMPARE(surface(*w).pageGrafici()->edDataA->date(), QDate(1899, 12, 30));
}

void TestImportWindow::refusedFolderKeepsWhatIsLoaded_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // @ stands for the folder; the window words it in Italian
    QTest::newRow("no log file") << "none"
                                 << "nessun file di log (logdb*.db) in @";
    QTest::newRow("the workspace's own Glacelog.db") << "workspace"
                                                     << "nessun file di log (logdb*.db) in @";
    QTest::newRow("folder that cannot be listed")
        << "unlistable"
        << "@: impossibile leggere il contenuto della cartella: Permesso negato";
}

void TestImportWindow::refusedFolderKeepsWhatIsLoaded()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    LogFolder f;
    writeCabinet(f);
    scope->prompts.answerFile(f.file("logdb1.db"));
    click();
    QCOMPARE(surface(*w).cdsLog()->recordCount(), 4);

    LogFolder other;
    other.writeBytes(kind == "workspace" ? QStringLiteral("Glacelog.db") : QStringLiteral("other.db"), {});
    const auto perms = QFile::permissions(other.path());
    if (kind == "unlistable") {
        QFile::setPermissions(other.path(), QFileDevice::ExeOwner | QFileDevice::WriteOwner);
        if (QDir(other.path()).isReadable() && QDir(other.path()).entryList(QDir::Files).size() == 1) {
            QFile::setPermissions(other.path(), perms);
            QSKIP("root lists every folder");
        }
    }
    scope->prompts.clear();
    scope->prompts.answerFile(other.file(kind == "workspace" ? "Glacelog.db" : "other.db"));
    click();
    QFile::setPermissions(other.path(), perms);
    QCOMPARE(scope->prompts.errors(),
             QStringList{QString(message).replace('@', QDir::toNativeSeparators(other.path()))});
    QCOMPARE(surface(*w).cdsLog()->recordCount(), 4);
    QCOMPARE(surface(*w).cdsMinMax()->recordCount(), 3);
    QCOMPARE(label("lbProductCodeLetto"), QStringLiteral("GL-600"));
    QCOMPARE(surface(*w).pageGrafici()->titleText(), chartedTitle("GL-600"));
    QCOMPARE(counterLabels(), (QStringList{"60 sec", "30 sec", "1", "1", "0", "0"}));
    QCOMPARE(surface(*w).statusPanelText(2), QStringLiteral("N. record: 4"));
    QVERIFY(!surface(*w).cdsLog()->controlsDisabled());
}

void TestImportWindow::nothingReadClearsTheProductCode_data()
{
    QTest::addColumn<bool>("firstFileFails");
    QTest::newRow("first file fails") << true;
    QTest::newRow("only file has no log table") << false;
}

void TestImportWindow::nothingReadClearsTheProductCode()
{
    QFETCH(bool, firstFileFails);
    LogFolder f;
    writeCabinet(f);
    scope->prompts.answerFile(f.file("logdb1.db"));
    click();
    QCOMPARE(surface(*w).pageGrafici()->titleText(), chartedTitle("GL-600"));

    LogFolder other;
    other.writeBytes(QStringLiteral("logdb1.db"), QByteArray("not a database at all, just text\n").repeated(200));
    if (firstFileFails) other.write(QStringLiteral("logdb2.db"), {Row{at(2024, 5, 1), {{"prod_code", "NEVER"}}}});
    scope->prompts.clear();
    scope->prompts.answerFile(other.file("logdb1.db"));
    click();
    QCOMPARE(scope->prompts.errors().size(), 1);
    QVERIFY2(scope->prompts.errors()[0].contains(QDir::toNativeSeparators(other.file("logdb1.db"))),
             qPrintable(scope->prompts.errors()[0]));
    QCOMPARE(surface(*w).cdsLog()->recordCount(), 0);
    QCOMPARE(label("lbProductCodeLetto"), QString());
    QCOMPARE(surface(*w).pageGrafici()->titleText(), QString());
}

void TestImportWindow::damagedWalWarnsInTheStatusBar()
{
    LogFolder f;
    gl::test::writeWalWithLostFrames(f, QStringLiteral("logdb1.db"));
    scope->prompts.answerFile(f.file("logdb1.db"));
    click();
    QCOMPARE(scope->prompts.errors(), QStringList());
    auto *panel = surface(*w).StatusBar()->findChild<QLabel *>(QStringLiteral("StatusPanel4"));
    QVERIFY(panel);
    QVERIFY2(panel->toolTip().contains(QDir::toNativeSeparators(f.file("logdb1.db-wal"))),
             qPrintable(panel->toolTip()));
    QVERIFY2(panel->toolTip().contains(QLatin1String("not read")), qPrintable(panel->toolTip()));
    // The panel shows only a warning sign and the file name; path and reason go into the tool tip.
    QCOMPARE(panel->text(), QStringLiteral("\u26A0 logdb1.db-wal"));
    // Measured in the panel's own font, so a name too wide for the panel fails the test.
    QVERIFY(panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->contentsRect().width());

    // The next import without such a file clears the warning.
    LogFolder clean;
    writeCabinet(clean);
    scope->prompts.answerFile(clean.file("logdb1.db"));
    click();
    QCOMPARE(panel->text(), QString());
    QCOMPARE(panel->toolTip(), QString());
}

void TestImportWindow::outsideProductCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shown"); // the label's text; ending in "…" when cut
    QTest::addColumn<bool>("cut");
    QTest::newRow("ordinary") << "GL-600"
                              << "GL-600" << false;
    QTest::newRow("a picture tag") << "<img src=/etc/glacelog-logo.png>"
                                   << "<img src=/etc/glacelog-logo.png>" << false;
    QTest::newRow("a font tag") << "<font color=red>GL</font>"
                                << "<font color=red>GL</font>" << false;
    QTest::newRow("right-to-left override") << QStringLiteral("evil\u202Egpj.exe") << "evil\\u202Egpj.exe" << false;
    QTest::newRow("3,000 characters") << QString(3000, QLatin1Char('W')) << "WWW" << true;
}

// The product code is the device's text: shown as plain characters, bidi
// controls escaped, and cut (the whole code in the tooltip) rather than
// widening the window.
void TestImportWindow::outsideProductCodes()
{
    QFETCH(QString, code);
    QFETCH(QString, shown);
    QFETCH(bool, cut);
    w->show(); // an empty reference database here: the show steps' translation fails, as it may
    QCoreApplication::processEvents();
    scope->prompts.clear();
    const int widthBefore = w->width();
    LogFolder f;
    f.write(QStringLiteral("logdb1.db"), {Row{at(2024, 4, 2, 9), {{"door", 1}, {"prod_code", code}}}});
    scope->prompts.answerFile(f.file("logdb1.db"));
    click();
    QCoreApplication::processEvents();
    QVERIFY2(scope->prompts.errors().isEmpty(), qPrintable(scope->prompts.errors().join(u'\n')));
    auto *l = w->findChild<QLabel *>(QStringLiteral("lbProductCodeLetto"));
    QCOMPARE(l->textFormat(), Qt::PlainText);
    if (cut) {
        QVERIFY2(l->text().startsWith(shown) && l->text().endsWith(QChar(0x2026)), qPrintable(l->text()));
        QVERIFY(l->toolTip().contains(code));
    } else {
        QCOMPARE(l->text(), shown);
        QCOMPARE(l->toolTip(), QString());
    }
    QCOMPARE(w->width(), widthBefore);
    QVERIFY(l->width() < 400);
    // The chart title still names the whole code.
    QVERIFY(surface(*w).pageGrafici()->titleText().startsWith(code));
}

// Not the guiless form, because widgets need a QApplication.
QTEST_MAIN(TestImportWindow)
#include "test_importwindow.moc"
