// "Export Excel" in the window: which grid each page exports, the save
// dialog's settings, the question for a replaced extension, and the error
// box when the file cannot be written.
#include "DateTime.h"
#include "FMainTestSurface.h"
#include "GridModel.h"
#include "TestSupport.h"
#include "XlsxTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace gl;
using Kind = ScriptedPrompts::Kind;

class TestXlsxWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void exportsTheGridOfThePage_data();
    void exportsTheGridOfThePage();
    void followsTheViewState();
    void cancelWritesNothing();
    void replacedExtensionAsks_data();
    void replacedExtensionAsks();
    void unwritableFolderShowsError();

private:
    void fill();
    QString writtenBy(const QString &answer);

    QTemporaryDir work_;
    QString startDir_;
    std::unique_ptr<test::PromptsScope> scope_;
    std::unique_ptr<TFRM_Main> w_;
};

void TestXlsxWindow::initTestCase()
{
    // The window opens its reference database in the working folder.
    startDir_ = QDir::currentPath();
    QDir::setCurrent(work_.path());
}

void TestXlsxWindow::init()
{
    scope_ = std::make_unique<test::PromptsScope>();
    w_ = std::make_unique<TFRM_Main>();
    fill();
    scope_->prompts.clear();
}

void TestXlsxWindow::cleanup()
{
    w_.reset();
    scope_.reset();
}

void TestXlsxWindow::fill()
{
    MemTable &log = *surface(*w_).cdsLog();
    const int fData = log.fieldByName(u"Data"), fOra = log.fieldByName(u"Ora"), fS1 = log.fieldByName(u"s1"),
              fDoor = log.fieldByName(u"door");
    for (int i : {2, 0, 1}) { // out of order: the grid shows them in Data order
        log.append();
        log.setFloat(fData, dt::fromParts(2024, 5, 1 + i, 10, 15, 30));
        log.setInt(fOra, 10);
        log.setFloat(fS1, -18.5 + i);
        log.setInt(fDoor, i % 2);
        log.post();
    }
    MemTable &mm = *surface(*w_).cdsMinMax();
    for (int d : {1, 2}) {
        mm.append();
        mm.setFloat(0, dt::fromParts(2024, 5, d));
        mm.setFloat(mm.fieldByName(u"TS1_Min"), -20.0 - d);
        mm.post();
    }
}

void TestXlsxWindow::exportsTheGridOfThePage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("grid"); // empty: the command does nothing
    QTest::newRow("Dati") << "pageDati"
                          << "gridDatiElenco";
    QTest::newRow("Minimo / Massimo") << "pageMinimoMassimo"
                                      << "gridMinMax";
    QTest::newRow("Grafici") << "pageGrafici"
                             << "";
    QTest::newRow("Test") << "pageTest"
                          << "";
    QTest::newRow("Gestione Database") << "pageDatabase"
                                       << "";
}

void TestXlsxWindow::exportsTheGridOfThePage()
{
    QFETCH(QString, page);
    QFETCH(QString, grid);
    surface(*w_).PageControl1()->setCurrentWidget(w_->findChild<QWidget *>(page));
    // Two exports in a row: the dialog proposes "Export.xlsx" both times.
    for (const QString &name : {QStringLiteral("first.xlsx"), QStringLiteral("second.xlsx")}) {
        const QString path = work_.filePath(page + name);
        scope_->prompts.clear();
        scope_->prompts.answerFile(path);
        surface(*w_).dxBarExportExcel()->click();
        const auto asked = scope_->prompts.askedOf(Kind::SaveFile);
        if (grid.isEmpty()) {
            QVERIFY(scope_->prompts.asked().isEmpty());
            QVERIFY(!QFileInfo::exists(path));
            continue;
        }
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].file.defaultExt, QStringLiteral("xlsx"));
        QCOMPARE(asked[0].file.filter, QStringLiteral("Microsoft Excel |*.xlsx"));
        QCOMPARE(asked[0].file.proposedName, QStringLiteral("Export.xlsx"));
        QVERIFY(asked[0].file.overwritePrompt);
        QVERIFY(scope_->prompts.errors().isEmpty());

        const gl::views::GridSnapshot s = surface(*w_).gridSnapshot(w_->findChild<QTableView *>(grid));
        QVERIFY(s.rows.size() > 1);
        const auto sheets = test::readXlsx(path);
        QCOMPARE(sheets.size(), 2); // the grid, then what it was taken from
        QCOMPARE(sheets[0].name, QFileInfo(path).completeBaseName());
        QCOMPARE(sheets[1].name, QStringLiteral("Info"));
        QCOMPARE(test::cellValues(sheets[0].rows), test::expectedCells(s));
    }
}

void TestXlsxWindow::followsTheViewState()
{
    // The user sorts by s1 descending, filters door = 0, hides Ora, renames s1 and selects one row.
    views::GridModel &v = *surface(*w_).pageDati()->gridDatiDBTableView1;
    const int s1 = v.columnByField(u"s1"), door = v.columnByField(u"door"), ora = v.columnByField(u"Ora");
    v.setSort(s1, views::SortOrder::Descending);
    v.setFilter(door, views::equalsFilter(*surface(*w_).cdsLog(), surface(*w_).cdsLog()->fieldByName(u"door"),
                                          QStringLiteral("0")));
    v.setColumnVisible(ora, false);
    v.setCaption(s1, QStringLiteral("Sonda 1"));
    surface(*w_).pageDati()->gridDatiElenco->selectRow(0);

    const QString path = work_.filePath(QStringLiteral("view.xlsx"));
    scope_->prompts.answerFile(path);
    surface(*w_).dxBarExportExcelClick();
    const auto sheets = test::readXlsx(path);
    QCOMPARE(sheets.size(), 2);
    const QStringList header = sheets[0].header();
    QVERIFY(!header.contains(QStringLiteral("Ora")));
    QVERIFY(!header.contains(QStringLiteral("s1")));
    const int cs1 = int(header.indexOf(QStringLiteral("Sonda 1"))), cdoor = int(header.indexOf(QStringLiteral("door")));
    QVERIFY(cs1 >= 0 && cdoor >= 0);
    QList<double> s1s, doors;
    for (qsizetype r = 1; r < sheets[0].rows.size(); ++r) {
        const QJsonArray row = sheets[0].rows.at(r).toArray();
        s1s << row.at(cs1).toObject().value(QLatin1String("v")).toDouble();
        doors << row.at(cdoor).toObject().value(QLatin1String("v")).toDouble();
    }
    QCOMPARE(s1s, (QList<double>{-16.5, -18.5}));
    QCOMPARE(doors, (QList<double>{0, 0}));
}

void TestXlsxWindow::cancelWritesNothing()
{
    const QStringList before = QDir(work_.path()).entryList(QDir::Files | QDir::Hidden);
    scope_->prompts.cancelFile();
    surface(*w_).dxBarExportExcelClick();
    QCOMPARE(scope_->prompts.asked().size(), 1);
    QCOMPARE(QDir(work_.path()).entryList(QDir::Files | QDir::Hidden), before);
}

void TestXlsxWindow::replacedExtensionAsks_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes replaces") << true;
    QTest::newRow("no keeps the file") << false;
}

void TestXlsxWindow::replacedExtensionAsks()
{
    QFETCH(bool, answer);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("dati.xlsx"));
    QVERIFY(test::writeBytes(target, "earlier"));
    const QByteArray before = test::fileHash(target);
    scope_->prompts.answerFile(dir.filePath(QStringLiteral("dati.csv")));
    scope_->prompts.answerQuestion(answer);
    surface(*w_).dxBarExportExcelClick();
    QCOMPARE(scope_->prompts.questions().size(), 1);
    QVERIFY(scope_->prompts.questions().at(0).contains(QDir::toNativeSeparators(target)));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("dati.csv"))));
    if (!answer) {
        QCOMPARE(test::fileHash(target), before);
        return;
    }
    const auto sheets = test::readXlsx(target);
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets[0].name, QStringLiteral("dati"));
}

void TestXlsxWindow::unwritableFolderShowsError()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Export.xlsx"));
    QVERIFY(test::writeBytes(target, "earlier"));
    const QByteArray before = test::fileHash(target);
    const int rows = surface(*w_).cdsLog()->recordCount();
    const auto snapshotBefore = surface(*w_).gridSnapshot(surface(*w_).pageDati()->gridDatiElenco);

    {
        test::UnwritableFolder locked(dir.path());
        if (!locked.refuses()) QSKIP("this file system lets root write anywhere");
        scope_->prompts.answerFile(target);
        surface(*w_).dxBarExportExcelClick();
    }
    QCOMPARE(scope_->prompts.errors().size(), 1);
    QVERIFY2(scope_->prompts.errors().at(0).contains(QDir::toNativeSeparators(target)),
             qPrintable(scope_->prompts.errors().at(0)));
    QCOMPARE(test::fileHash(target), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Export.xlsx")});
    // The grid is as it was, and the wait cursor is gone.
    QCOMPARE(surface(*w_).cdsLog()->recordCount(), rows);
    QCOMPARE(surface(*w_).gridSnapshot(surface(*w_).pageDati()->gridDatiElenco).rows, snapshotBefore.rows);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

QTEST_MAIN(TestXlsxWindow)
#include "test_xlsx_window.moc"
