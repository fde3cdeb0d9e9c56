// The "Accessi Log" page of the main window: its layout, the two buttons with
// the shared open dialog, cancel, failure and the other viewer, and the grids.
#include "ColumnChooser.h"
#include "FMainTestSurface.h"
#include "SqliteFixture.h"
#include "TestSupport.h"
#include "ViewerGrid.h"
#include "ViewerModel.h"

#include <QMenu>

#include <QApplication>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QtTest>

using gl::ScriptedPrompts;

namespace {

// Reads the display text through the model, so the list holds what the grid would show, in the
// model's row order. A null cell becomes an empty string.
QStringList columnTexts(QTableView *grid, int column)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r) out << grid->model()->index(r, column).data().toString();
    return out;
}

} // namespace

// The three databases are made once in initTestCase and shared, while each test builds a window of
// its own. A test must therefore leave the files as it found them, or the tests after it would see
// other rows.
class TestViewersWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // The working folder before the run. It is put back at the end, since the process would
    // otherwise still stand in the temporary folder when dir removes it.
    QString oldCwd;
    QString accessFile, userFile, badFile;

    // A fresh, shown window in the temporary working folder.
    using Window = std::unique_ptr<TFRM_Main>;
    // The caller owns the window. Each test declares its prompts scope before calling this, so the
    // window is destroyed first and the scripted prompts outlive it.
    Window makeWindow()
    {
        auto w = std::make_unique<TFRM_Main>();
        w->show();
        return w;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pageLayout();
    void loadBothAndSharedDialog();
    void cancelKeepsFileOnView();
    void failureLeavesOtherViewer();
    void gridsAreReadOnly(); // and the header menu
};

void TestViewersWindow::initTestCase()
{
    // Sends QStandardPaths to its test locations, so a run does not touch the settings of the
    // person running it.
    QStandardPaths::setTestModeEnabled(true);
    oldCwd = QDir::currentPath();
    // Must come before the first window is made, because the reference database is prepared in
    // this folder under a fixed name.
    QDir::setCurrent(dir.path());
    gl::test::createReferenceDb(dir.filePath(QStringLiteral("Glacelog.db")));
    accessFile = dir.filePath(QStringLiteral("accessi.db"));
    userFile = dir.filePath(QStringLiteral("users.db"));
    badFile = dir.filePath(QStringLiteral("bad.db"));
    // The rows go in as 2, then 1, so reading back "1", "2" shows that the viewer orders them. The
    // hours rise with the ids, so these rows do not tell which column gives the order.
    gl::test::writeDatabase(accessFile,
                            QStringLiteral("CREATE TABLE accessi(id INTEGER, tipoAccesso, utente, data, ora);"
                                           "INSERT INTO accessi VALUES(2,'logout','anna','02/01/2024','18:00');"
                                           "INSERT INTO accessi VALUES(1,'login','anna','02/01/2024','08:00');"));
    // There is no tel column here, though the grid has one; a column missing from the file must
    // show as empty cells and not stop the load.
    gl::test::writeDatabase(userFile, QStringLiteral("CREATE TABLE users(id INTEGER, name, surname, pwd, priv);"
                                                     "INSERT INTO users VALUES(1,'Anna','Verdi','s3cr3t',1);"));
    // SQLite expects its own header text at the start of a file. 2048 equal bytes lack it, which
    // gives the "not a database" error the failure test looks for.
    gl::test::writeBytes(badFile, QByteArray(2048, '\x7f'));
}

void TestViewersWindow::cleanupTestCase() { QDir::setCurrent(oldCwd); }

void TestViewersWindow::pageLayout()
{
    gl::test::PromptsScope ps;
    auto w = makeWindow();
    QCOMPARE(surface(*w).pageAccessiLog()->gbAccessi->title(), QStringLiteral("Accessi"));
    QCOMPARE(surface(*w).pageAccessiLog()->gbUsers->title(), QStringLiteral("Users"));
    QCOMPARE(surface(*w).pageAccessiLog()->btnCaricaAccessi->text(), QStringLiteral("Carica Accessi"));
    QCOMPARE(surface(*w).pageAccessiLog()->btnCaricaUser->text(), QStringLiteral("Carica Users"));
    QCOMPARE(surface(*w).pageAccessiLog()->btnCaricaAccessi->parentWidget(), surface(*w).pageAccessiLog()->gbAccessi);
    QCOMPARE(surface(*w).pageAccessiLog()->cxGridDBTableView4->parentWidget(), surface(*w).pageAccessiLog()->gbAccessi);
    QCOMPARE(surface(*w).pageAccessiLog()->cxGridDBTableView5->parentWidget(), surface(*w).pageAccessiLog()->gbUsers);
    QCOMPARE(surface(*w).pageAccessiLog()->gbAccessi->parentWidget(), surface(*w).pageAccessiLog());

    surface(*w).PageControl1()->setTabVisible(surface(*w).PageControl1()->indexOf(surface(*w).pageAccessiLog()), true);
    surface(*w).PageControl1()->setCurrentWidget(surface(*w).pageAccessiLog());
    QApplication::processEvents();
    // "Accessi" on the left.
    QVERIFY(surface(*w).pageAccessiLog()->gbAccessi->geometry().right() <
            surface(*w).pageAccessiLog()->gbUsers->geometry().left());
    QVERIFY(surface(*w).pageAccessiLog()->btnCaricaAccessi->geometry().bottom() <
            surface(*w).pageAccessiLog()->cxGridDBTableView4->geometry().top());
    QVERIFY(surface(*w).pageAccessiLog()->btnCaricaUser->geometry().bottom() <
            surface(*w).pageAccessiLog()->cxGridDBTableView5->geometry().top());

    QCOMPARE(surface(*w).SQLConnectionAccessi().connectionName(), QStringLiteral("ConnectionIAccessi"));
    QCOMPARE(surface(*w).SQLConnectionUser().connectionName(), QStringLiteral("ConnectionIUser"));
    QVERIFY(!surface(*w).SQLConnectionAccessi().isOpen());
    QVERIFY(!surface(*w).SQLConnectionUser().isOpen());
    QCOMPARE(surface(*w).pageAccessiLog()->cxGridDBTableView4->model()->rowCount(), 0);
    QCOMPARE(surface(*w).pageAccessiLog()->cxGridDBTableView5->model()->rowCount(), 0);
    const int widths4[] = {31, 102, 130, 130};
    for (int c = 0; c < 4; ++c) QCOMPARE(surface(*w).pageAccessiLog()->cxGridDBTableView4->columnWidth(c), widths4[c]);
    QCOMPARE(surface(*w).pageAccessiLog()->cxGridDBTableView5->columnWidth(0), 37);
}

void TestViewersWindow::loadBothAndSharedDialog()
{
    gl::test::PromptsScope ps;
    auto w = makeWindow();
    const QByteArray accessHash = gl::test::fileHash(accessFile), userHash = gl::test::fileHash(userFile);
    ps.prompts.answerFile(accessFile);
    ps.prompts.answerFile(userFile);
    surface(*w).pageAccessiLog()->btnCaricaAccessi->click();
    surface(*w).pageAccessiLog()->btnCaricaUser->click();
    QCOMPARE(ps.prompts.errors(), QStringList());

    const auto asked = ps.prompts.askedOf(ScriptedPrompts::Kind::OpenFile);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].file.filter, QStringLiteral("Dati|*.db"));
    QCOMPARE(asked[1].file.filter, QStringLiteral("Dati|*.db"));
    QCOMPARE(asked[1].file.proposedName, accessFile); // the dialog proposes the file chosen last

    QCOMPARE(columnTexts(surface(*w).pageAccessiLog()->cxGridDBTableView4, 0), (QStringList{"1", "2"}));
    QCOMPARE(columnTexts(surface(*w).pageAccessiLog()->cxGridDBTableView4, 4), (QStringList{"08:00", "18:00"}));
    QCOMPARE(columnTexts(surface(*w).pageAccessiLog()->cxGridDBTableView5, 1), QStringList{"Anna"});
    QCOMPARE(columnTexts(surface(*w).pageAccessiLog()->cxGridDBTableView5, 3),
             QStringList{gl::viewers::ViewerModel::maskText()});
    QCOMPARE(columnTexts(surface(*w).pageAccessiLog()->cxGridDBTableView5, 4), QStringList{""}); // tel: not in the file
    QVERIFY(surface(*w).SQLConnectionAccessi().isOpen());
    QVERIFY(surface(*w).FDaccessi().active());
    QVERIFY(surface(*w).FDuser().active());
    QCOMPARE(surface(*w).SQLConnectionUser().param(QStringLiteral("Database")), userFile);

    w.reset();
    QCOMPARE(gl::test::fileHash(accessFile), accessHash);
    QCOMPARE(gl::test::fileHash(userFile), userHash);
}

void TestViewersWindow::cancelKeepsFileOnView()
{
    gl::test::PromptsScope ps;
    auto w = makeWindow();
    ps.prompts.answerFile(accessFile);
    ps.prompts.cancelFile();
    surface(*w).pageAccessiLog()->btnCaricaAccessi->click();
    surface(*w).pageAccessiLog()->btnCaricaAccessi->click();
    QCOMPARE(ps.prompts.askedOf(ScriptedPrompts::Kind::OpenFile).size(), 2);
    QCOMPARE(columnTexts(surface(*w).pageAccessiLog()->cxGridDBTableView4, 0), (QStringList{"1", "2"}));
    QCOMPARE(surface(*w).SQLConnectionAccessi().param(QStringLiteral("Database")), accessFile);
    QCOMPARE(surface(*w).pageAccessiLog()->dsAccessi->suspendCount(), 0);
    QCOMPARE(surface(*w).OpenPictureDialog1FileName(), accessFile); // a cancel forgets nothing
    QVERIFY(ps.prompts.errors().isEmpty());
    QVERIFY(ps.prompts.messages().isEmpty());
}

void TestViewersWindow::failureLeavesOtherViewer()
{
    gl::test::PromptsScope ps;
    auto w = makeWindow();
    ps.prompts.answerFile(userFile);
    ps.prompts.answerFile(accessFile);
    ps.prompts.answerFile(badFile);    // the access log fails ...
    ps.prompts.answerFile(userFile);   // ... "users.db" has no table accessi
    ps.prompts.answerFile(accessFile); // and then a good one shows normally
    surface(*w).pageAccessiLog()->btnCaricaUser->click();
    surface(*w).pageAccessiLog()->btnCaricaAccessi->click();
    surface(*w).pageAccessiLog()->btnCaricaAccessi->click();
    QCOMPARE(ps.prompts.errors().size(), 1);
    // SQLite's "file is not a database", in the window's Italian.
    QVERIFY2(ps.prompts.errors().constFirst().contains(QStringLiteral("non è un database")),
             qPrintable(ps.prompts.errors().constFirst()));
    QCOMPARE(surface(*w).pageAccessiLog()->cxGridDBTableView4->model()->rowCount(), 0);
    QVERIFY(!surface(*w).FDaccessi().active());
    QCOMPARE(surface(*w).pageAccessiLog()->dsAccessi->suspendCount(), 0);
    QCOMPARE(columnTexts(surface(*w).pageAccessiLog()->cxGridDBTableView5, 1),
             QStringList{"Anna"}); // the other viewer is untouched
    QVERIFY(surface(*w).FDuser().active());

    surface(*w).pageAccessiLog()->btnCaricaAccessi->click();
    QCOMPARE(ps.prompts.errors().size(), 2);
    QVERIFY(ps.prompts.errors().constLast().contains(QStringLiteral("tabella inesistente")));
    QCOMPARE(columnTexts(surface(*w).pageAccessiLog()->cxGridDBTableView5, 1), QStringList{"Anna"});

    surface(*w).pageAccessiLog()->btnCaricaAccessi->click();
    QCOMPARE(ps.prompts.errors().size(), 2);
    QCOMPARE(columnTexts(surface(*w).pageAccessiLog()->cxGridDBTableView4, 0), (QStringList{"1", "2"}));
    QCOMPARE(surface(*w).pageAccessiLog()->dsAccessi->suspendCount(), 0);
}

void TestViewersWindow::gridsAreReadOnly()
{
    gl::test::PromptsScope ps;
    auto w = makeWindow();
    ps.prompts.answerFile(userFile);
    surface(*w).pageAccessiLog()->btnCaricaUser->click();
    for (QTableView *g :
         {surface(*w).pageAccessiLog()->cxGridDBTableView4, surface(*w).pageAccessiLog()->cxGridDBTableView5}) {
        QCOMPARE(g->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(g->horizontalHeader()->contextMenuPolicy(), Qt::CustomContextMenu);
    }
    QTableView *g = surface(*w).pageAccessiLog()->cxGridDBTableView5;
    // The header menu ticks columns off and on again, by their captions.
    std::unique_ptr<QMenu> menu(gl::columnChooserMenu(g));
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 17);
    QCOMPARE(actions[4]->text(), QStringLiteral("tel"));
    QVERIFY(actions[4]->isChecked());
    actions[4]->trigger();
    QVERIFY(g->isColumnHidden(4));
    // Opening a file again keeps the user's choice and the widths.
    ps.prompts.answerFile(userFile);
    surface(*w).pageAccessiLog()->btnCaricaUser->click();
    QVERIFY(g->isColumnHidden(4));
    QCOMPARE(g->columnWidth(0), 37);
    actions[4]->trigger();
    QVERIFY(!g->isColumnHidden(4));
    const QModelIndex i = g->model()->index(0, 1);
    g->setCurrentIndex(i);
    g->edit(i); // an explicit edit request opens no editor either
    QVERIFY(!g->indexWidget(i));
    QVERIFY(!g->findChild<QLineEdit *>());
    QCOMPARE(g->model()->index(0, 1).data().toString(), QStringLiteral("Anna"));
}

QTEST_MAIN(TestViewersWindow)
#include "test_viewers_window.moc"
