// The window's reference database: start-up against missing, empty and
// locked files, the maintenance pages against a real file, and the Test page.
#include "FMainTestSurface.h"
#include "RefGrid.h"
#include "Sqlite.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <array>

using namespace gl;
using Nav = gl::refdb::RecordNavigator;

namespace {

// The tests count on these rows in this order: the Errori rows get IDs 1, 2 and 3, so the next
// insert gets 4. With the texts at 28 and 29, code 3 yields two IT messages but a single EN one.
// The password has seven characters, which the mask test counts.
const QString kRows =
    QStringLiteral("INSERT INTO Errori (Lingua, Tipologia, Bit_Numero, Bit_Errore) VALUES "
                   "('IT','VANO',28,'Sonda guasta'), ('IT','VANO',29,'Porta aperta'), ('EN','VANO',29,'Door open');"
                   "INSERT INTO ftp (Nome, Host, User, Password, Porta, Cartella) VALUES "
                   "('Sede', '127.0.0.1', 'tecnico', 'segreto', 22, '/log');");

// A window started in `dir` as at start-up.
std::unique_ptr<TFRM_Main> startWindow(const QString &dir)
{
    // The current directory belongs to the whole process and is set before the window is built,
    // since the window looks for Glacelog.db there. cleanup moves away from it again.
    QDir::setCurrent(dir);
    auto w = std::make_unique<TFRM_Main>();
    w->show();
    // Lets work queued by the constructor and by show() run, so the caller sees a window that has
    // finished starting.
    QCoreApplication::processEvents();
    return w;
}

} // namespace

class TestRefdbWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startUp_data();
    void startUp();
    void toggleTwice_data();
    void toggleTwice();
    void appendedRowGetsItsId();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void rejectedChange_data();
    void rejectedChange();
    void leavingTheRowPostsIt();
    void gridKeys();
    void strayKeysWriteNothing_data();
    void strayKeysWriteNothing();
    void closingPostsThePendingEdit_data();
    void closingPostsThePendingEdit();
    void passwordsAreMasked();
    void bidiControlsShownEscaped();
    void testPage_data();
    void testPage();
    void arrowButtons_data();
    void arrowButtons();
    void searchErrorResumesTheGrid();

private:
    std::unique_ptr<test::PromptsScope> scope;
    std::unique_ptr<QTemporaryDir> dir;
    QString db;
    std::unique_ptr<TFRM_Main> w;
    // The table Errori, rows kept, rebuilt with a constraint that makes the
    // database refuse some writes (the window never runs a file's triggers).
    static QStringList erroriRefusing(const char *name, const char *check)
    {
        return {QStringLiteral("CREATE TABLE e2 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Lingua TEXT, Tipologia TEXT, "
                               "Bit_Numero INTEGER, Bit_Errore TEXT, CONSTRAINT \"%1\" CHECK (%2))")
                    .arg(QString::fromUtf8(name), QString::fromUtf8(check)),
                QStringLiteral("INSERT INTO e2 SELECT * FROM Errori"), QStringLiteral("DROP TABLE Errori"),
                QStringLiteral("ALTER TABLE e2 RENAME TO Errori")};
    }
    void openWith(const QStringList &extraSql = {})
    {
        test::createReferenceDb(db, QStringList{kRows} + extraSql);
        w = startWindow(dir->path());
        QCOMPARE(scope->prompts.messages(), QStringList());
        scope->prompts.clear();
    }
};

void TestRefdbWindow::init()
{
    scope = std::make_unique<test::PromptsScope>();
    dir = std::make_unique<QTemporaryDir>();
    db = dir->filePath(QStringLiteral("Glacelog.db"));
}

void TestRefdbWindow::cleanup()
{
    // The window goes first because it holds the database in dir open. The process then leaves the
    // directory before it is deleted, and the prompt recorder goes last so that it outlives the
    // window.
    w.reset();
    QDir::setCurrent(QDir::tempPath());
    dir.reset();
    scope.reset();
}

// Of the three files, only the locked one makes the open itself fail. With a missing file or
// missing tables the connection opens, and the trouble shows later as errors from the look-ups.
void TestRefdbWindow::startUp_data()
{
    QTest::addColumn<QString>("file");        // "missing", "no tables", "locked"
    QTest::addColumn<QString>("openMessage"); // the box of the failed open, empty when it opened
    QTest::newRow("missing file") << "missing"
                                  << "";
    QTest::newRow("file lacking the tables") << "no tables"
                                             << "";
    QTest::newRow("file locked by another process") << "locked"
                                                    << "Error: database is locked";
}

void TestRefdbWindow::startUp()
{
    QFETCH(QString, file);
    QFETCH(QString, openMessage);
    QProcess holder;
    if (file == QLatin1String("no tables")) {
        test::createReferenceDb(db, {QStringLiteral("DROP TABLE Errori; DROP TABLE traduzioni; DROP TABLE ftp")});
    } else if (file == QLatin1String("locked")) {
        test::createReferenceDb(db);
        holder.start(QStringLiteral("sqlite3"), {db});
        QVERIFY(holder.waitForStarted());
        holder.write("PRAGMA locking_mode=EXCLUSIVE;\nBEGIN EXCLUSIVE;\n.print locked\n");
        QByteArray said;
        while (!said.contains("locked") && holder.waitForReadyRead(10000)) said += holder.readAllStandardOutput();
        QVERIFY2(said.contains("locked"), said.constData());
    }
    w = startWindow(dir->path());
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Glacelog 6.1"));
    QCOMPARE(scope->prompts.messages(), openMessage.isEmpty() ? QStringList() : QStringList{openMessage});
    QCOMPARE(surface(*w).SQLConnection().isOpen(), openMessage.isEmpty());
    QVERIFY(QFile::exists(db)); // a missing file is created empty
    // The look-ups of start-up met the missing tables or the lock.
    QVERIFY(!scope->prompts.errors().isEmpty());

    // The pages still work as far as the file lets them: a toggle reports and stays closed.
    scope->prompts.clear();
    surface(*w).pageDatabase()->btnAproTabellaErrori->click();
    QCOMPARE(scope->prompts.errors().size(), 1);
    // SQLite's "database is locked", in the window's Italian.
    QVERIFY2(scope->prompts.errors().first().contains(file == QLatin1String("locked") ? "bloccato" : "Errori"),
             qPrintable(scope->prompts.errors().first()));
    QVERIFY(!surface(*w).tbErrori().active());
    QVERIFY(!surface(*w).pageDatabase()->navErrori->isEnabled());
    QCOMPARE(surface(*w).pageDatabase()->gridErrori->model()->rowCount(), 0);
    if (holder.state() == QProcess::Running) {
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
    }
}

// The columns hold object names, not captions. A renamed widget in the window has to be renamed
// here as well.
void TestRefdbWindow::toggleTwice_data()
{
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("navigator");
    QTest::newRow("Errori") << "btnAproTabellaErrori"
                            << "gridErrori"
                            << "navErrori";
    QTest::newRow("traduzioni") << "btnAproTabellaTraduzioni"
                                << "gridTraduzioni"
                                << "navTraduzioni";
    QTest::newRow("ftp") << "btnAproTabellaFTP"
                         << "gridFTP"
                         << "navFTP";
}

void TestRefdbWindow::toggleTwice()
{
    QFETCH(QString, toggle);
    QFETCH(QString, grid);
    QFETCH(QString, navigator);
    openWith();
    // findChild gives null for an unknown name or a different widget type, so all three pointers
    // are checked before use.
    auto *button = w->findChild<QPushButton *>(toggle);
    auto *view = w->findChild<QTableView *>(grid);
    auto *nav = w->findChild<Nav *>(navigator);
    QVERIFY(button && view && nav);
    QCOMPARE(view->model()->rowCount(), 0); // closed at start-up
    QVERIFY(!nav->isEnabled());
    button->click();
    QVERIFY(view->model()->rowCount() > 0);
    QVERIFY(nav->isEnabled());
    // The second click has to undo the first fully: no rows in the grid and a disabled navigator,
    // the same state as at start-up.
    button->click();
    QCOMPARE(view->model()->rowCount(), 0);
    QVERIFY(!nav->isEnabled());
    QCOMPARE(scope->prompts.errors(), QStringList());
}

void TestRefdbWindow::appendedRowGetsItsId()
{
    openWith();
    surface(*w).pageDatabase()->btnAproTabellaErrori->click();
    auto &m = surface(*w).tbErrori();
    QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!m.setData(m.index(0, 0), 77));
    surface(*w).pageDatabase()->navErrori->button(Nav::Insert)->click();
    const int row = m.rowCount() - 1;
    QCOMPARE(row, 3);
    QCOMPARE(surface(*w).pageDatabase()->gridErrori->currentIndex().row(), row);
    QVERIFY(m.setData(m.index(row, m.columnOf(QStringLiteral("Lingua"))), QStringLiteral("DE")));
    QVERIFY(m.setData(m.index(row, m.columnOf(QStringLiteral("Tipologia"))), QStringLiteral("MONITOR")));
    QVERIFY(m.setData(m.index(row, m.columnOf(QStringLiteral("Bit_Numero"))), QStringLiteral("7")));
    QVERIFY(m.setData(m.index(row, m.columnOf(QStringLiteral("Bit_Errore"))), QStringLiteral("Tür offen")));
    QCOMPARE(test::queryRows(surface(*w).SQLConnection(), QStringLiteral("SELECT count(*) FROM Errori")),
             QStringList{"3"});
    surface(*w).pageDatabase()->navErrori->button(Nav::Post)->click();
    QCOMPARE(scope->prompts.errors(), QStringList());
    QCOMPARE(m.data(m.index(row, 0)).toString(), QStringLiteral("4"));
    QCOMPARE(test::queryRows(surface(*w).SQLConnection(), QStringLiteral("SELECT * FROM Errori WHERE ID = 4")),
             QStringList{QStringLiteral("4|DE|MONITOR|7|Tür offen")});
    // Cancelled before posting: nothing is written.
    surface(*w).pageDatabase()->navErrori->button(Nav::Insert)->click();
    QVERIFY(m.setData(m.index(4, 1), QStringLiteral("FR")));
    surface(*w).pageDatabase()->navErrori->button(Nav::Cancel)->click();
    QCOMPARE(m.rowCount(), 4);
    QCOMPARE(test::queryRows(surface(*w).SQLConnection(), QStringLiteral("SELECT count(*) FROM Errori")),
             QStringList{"4"});
}

void TestRefdbWindow::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestRefdbWindow::deleteAsksFirst()
{
    QFETCH(bool, yes);
    openWith();
    surface(*w).pageDatabase()->btnAproTabellaErrori->click();
    surface(*w).pageDatabase()->gridErrori->setCurrentIndex(surface(*w).tbErrori().index(1, 1));
    scope->prompts.answerQuestion(yes);
    surface(*w).pageDatabase()->navErrori->button(Nav::Delete)->click();
    QCOMPARE(scope->prompts.questions().size(), 1);
    QCOMPARE(surface(*w).tbErrori().rowCount(), yes ? 2 : 3);
    const QStringList ids = yes ? QStringList{"1", "3"} : QStringList{"1", "2", "3"};
    QCOMPARE(test::queryRows(surface(*w).SQLConnection(), QStringLiteral("SELECT ID FROM Errori ORDER BY ID")), ids);
}

// Two refusals come from SQLite, through the triggers that rejectedChange creates, and one from
// the conversion of the typed text. All three have to end alike: one error and an unchanged table.
void TestRefdbWindow::rejectedChange_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QString>("error");
    QTest::newRow("update refused by the database") << "Lingua"
                                                    << "XX" << false << "no XX here";
    QTest::newRow("insert refused by the database") << "Lingua"
                                                    << "XX" << true << "no XX here";
    QTest::newRow("not an integer") << "Bit_Numero"
                                    << "ventotto" << false << "'ventotto' is not a valid integer value";
}

void TestRefdbWindow::rejectedChange()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(bool, append);
    QFETCH(QString, error);
    openWith(erroriRefusing("no XX here", "Lingua IS NOT 'XX'"));
    surface(*w).pageDatabase()->btnAproTabellaErrori->click();
    const QStringList before =
        test::queryRows(surface(*w).SQLConnection(), QStringLiteral("SELECT * FROM Errori ORDER BY ID"));
    auto &m = surface(*w).tbErrori();
    int row = 0;
    if (append) {
        surface(*w).pageDatabase()->navErrori->button(Nav::Insert)->click();
        row = m.rowCount() - 1;
    } else {
        surface(*w).pageDatabase()->gridErrori->setCurrentIndex(m.index(row, 1));
    }
    m.setData(m.index(row, m.columnOf(column)), typed);
    surface(*w).pageDatabase()->navErrori->button(Nav::Post)->click();
    QCOMPARE(scope->prompts.errors().size(), 1);
    QVERIFY2(scope->prompts.errors().first().contains(error), qPrintable(scope->prompts.errors().first()));
    QCOMPARE(test::queryRows(surface(*w).SQLConnection(), QStringLiteral("SELECT * FROM Errori ORDER BY ID")), before);
    // The refused row can be given up; the grid then shows the file again.
    surface(*w).pageDatabase()->navErrori->button(Nav::Cancel)->click();
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(m.data(m.index(0, m.columnOf(QStringLiteral("Lingua")))).toString(), QStringLiteral("IT"));
    QCOMPARE(m.data(m.index(0, m.columnOf(QStringLiteral("Bit_Numero")))).toString(), QStringLiteral("28"));
}

void TestRefdbWindow::leavingTheRowPostsIt()
{
    openWith();
    surface(*w).pageDatabase()->btnAproTabellaErrori->click();
    auto &m = surface(*w).tbErrori();
    surface(*w).pageDatabase()->gridErrori->setCurrentIndex(m.index(0, 4));
    QVERIFY(m.setData(m.index(0, 4), QStringLiteral("Sonda 1 guasta")));
    QCOMPARE(test::queryRows(surface(*w).SQLConnection(), QStringLiteral("SELECT Bit_Errore FROM Errori WHERE ID = 1")),
             QStringList{"Sonda guasta"});
    surface(*w).pageDatabase()->gridErrori->setCurrentIndex(m.index(1, 4));
    QCOMPARE(test::queryRows(surface(*w).SQLConnection(), QStringLiteral("SELECT Bit_Errore FROM Errori WHERE ID = 1")),
             QStringList{"Sonda 1 guasta"});
    QCOMPARE(m.editingRow(), -1);
}

void TestRefdbWindow::gridKeys()
{
    openWith();
    surface(*w).pageDatabase()->btnAproTabellaErrori->click();
    auto &m = surface(*w).tbErrori();
    surface(*w).pageDatabase()->gridErrori->setFocus();
    surface(*w).pageDatabase()->gridErrori->setCurrentIndex(m.index(2, 1));
    QTest::keyClick(surface(*w).pageDatabase()->gridErrori, Qt::Key_Down); // past the last row: a new row
    QCOMPARE(m.rowCount(), 4);
    QVERIFY(m.editingNewRow());
    QTest::keyClick(surface(*w).pageDatabase()->gridErrori, Qt::Key_Escape);
    QCOMPARE(m.rowCount(), 3);
    surface(*w).pageDatabase()->gridErrori->setCurrentIndex(m.index(0, 1));
    scope->prompts.answerQuestion(true);
    QTest::keyClick(surface(*w).pageDatabase()->gridErrori, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(scope->prompts.questions(), QStringList{"Eliminare il record?"});
    QCOMPARE(test::queryRows(surface(*w).SQLConnection(), QStringLiteral("SELECT ID FROM Errori ORDER BY ID")),
             (QStringList{"2", "3"}));
    QCOMPARE(scope->prompts.errors(), QStringList());
}

// A new row in which nothing was entered must never reach the file, whichever way it is left; a
// row with text must be written once. The scenarios differ in how the row is opened and how it is
// left, and each runs on both tables.
void TestRefdbWindow::strayKeysWriteNothing_data()
{
    QTest::addColumn<QString>("table"); // "Errori" or "ftp"
    // Steps: key names on the grid ("Down", "Up", "Insert", "Escape"), navigator
    // buttons ("+", "post", "refresh"), "toggle", "row0" (click on the first
    // row), "type:TEXT" (into the open editor, or the current cell).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("added"); // rows written
    const QStringList both{"Errori", "ftp"};
    for (const QString &t : both) {
        // Adds one scenario for the current table and puts the table's name in front, since the
        // same scenario names occur for both tables.
        const auto row = [&](const char *name, const QStringList &steps, int added) {
            QTest::addRow("%s: %s", qPrintable(t), name) << t << steps << added;
        };
        row("Down on the last row, then Up", {"Down", "Up"}, 0);
        row("Down on the last row, then back to the first", {"Down", "row0"}, 0);
        row("Insert, then Up", {"Insert", "Up"}, 0);
        row("+, then a click on another row", {"+", "row0"}, 0);
        row("+, then the check mark", {"+", "post"}, 0);
        row("+, then refresh", {"+", "refresh"}, 0);
        row("+, then the table closed", {"+", "toggle"}, 0);
        // The row was edited, but its text is empty again when it is left, so it counts as blank.
        // Having been touched is not enough to be written.
        row("+, typed, erased, moved away", {"+", "type:x", "type:", "row0"}, 0);
        row("+, then typed and moved away", {"+", "type:x", "row0"}, 1);
        row("Down on the last row, typed, Up", {"Down", "type:x", "Up"}, 1);
    }
}

void TestRefdbWindow::strayKeysWriteNothing()
{
    QFETCH(QString, table);
    QFETCH(QStringList, steps);
    QFETCH(int, added);
    openWith();
    const bool errori = table == QLatin1String("Errori");
    if (!errori) surface(*w).VisualizzaDatiAmministratore();
    else surface(*w).VisualizzaDatiGestore();
    QWidget *page = errori ? static_cast<QWidget *>(surface(*w).pageDatabase()) : surface(*w).pageFTP();
    surface(*w).PageControl1()->setCurrentWidget(page);
    QTableView *grid = errori ? surface(*w).pageDatabase()->gridErrori : surface(*w).pageFTP()->gridFTP;
    refdb::RefTableModel &m = errori ? surface(*w).tbErrori() : surface(*w).tbFTP();
    Nav *nav = errori ? surface(*w).pageDatabase()->navErrori : surface(*w).pageFTP()->navFTP;
    (errori ? surface(*w).pageDatabase()->btnAproTabellaErrori : surface(*w).pageFTP()->btnAproTabellaFTP)->click();
    const QString count = QStringLiteral("SELECT count(*) FROM ") + table;
    const int before = test::queryRows(surface(*w).SQLConnection(), count).value(0).toInt();
    const int firstText = errori ? 1 : 0;
    grid->setFocus();
    grid->setCurrentIndex(m.index(m.rowCount() - 1, firstText));

    for (const QString &step : steps) {
        if (step == QLatin1String("Down")) QTest::keyClick(grid, Qt::Key_Down);
        else if (step == QLatin1String("Up")) QTest::keyClick(grid, Qt::Key_Up);
        else if (step == QLatin1String("Insert")) QTest::keyClick(grid, Qt::Key_Insert);
        else if (step == QLatin1String("+")) nav->button(Nav::Insert)->click();
        else if (step == QLatin1String("post")) nav->button(Nav::Post)->click();
        else if (step == QLatin1String("refresh")) nav->button(Nav::Refresh)->click();
        else if (step == QLatin1String("toggle"))
            (errori ? surface(*w).pageDatabase()->btnAproTabellaErrori : surface(*w).pageFTP()->btnAproTabellaFTP)
                ->click();
        else if (step == QLatin1String("row0")) grid->setCurrentIndex(m.index(0, firstText));
        else if (step.startsWith(QLatin1String("type:"))) {
            const QString text = step.mid(5);
            if (auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(grid->currentIndex())))
                editor->setText(text);
            else QVERIFY(m.setData(grid->currentIndex(), text));
        } else QFAIL(qPrintable(step));
    }
    QCOMPARE(scope->prompts.errors(), QStringList());
    QCOMPARE(test::queryRows(surface(*w).SQLConnection(), count).value(0).toInt(), before + added);
    // No row of the file holds nothing at all.
    const QString blank = errori ? QStringLiteral("SELECT count(*) FROM Errori WHERE coalesce(Lingua, '') = '' AND "
                                                  "coalesce(Tipologia, '') = '' AND Bit_Numero IS NULL AND "
                                                  "coalesce(Bit_Errore, '') = ''")
                                 : QStringLiteral("SELECT count(*) FROM ftp WHERE coalesce(Nome, '') = '' AND "
                                                  "coalesce(Host, '') = '' AND coalesce(User, '') = ''");
    QCOMPARE(test::queryRows(surface(*w).SQLConnection(), blank), QStringList{"0"});
    if (m.active() && m.editingRow() < 0) QCOMPARE(m.rowCount(), before + added);
}

// Closing a table has to save what is pending, including text that has not yet left its editor.
// When the write is refused, the table has to stay open, or the user's text would be lost.
void TestRefdbWindow::closingPostsThePendingEdit_data()
{
    QTest::addColumn<QString>("how"); // "cell" (value set), "editor" (text still in the open editor), "new row"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused"); // a trigger refuses the write
    QTest::newRow("changed cell") << "cell"
                                  << "Sonda 1 guasta" << false;
    QTest::newRow("text still in the open editor") << "editor"
                                                   << "Sonda 1 guasta" << false;
    QTest::newRow("new row") << "new row"
                             << "Nuovo errore" << false;
    QTest::newRow("change refused: the table stays open") << "cell"
                                                          << "rifiutato" << true;
    QTest::newRow("open editor refused: the table stays open") << "editor"
                                                               << "rifiutato" << true;
}

void TestRefdbWindow::closingPostsThePendingEdit()
{
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    openWith(erroriRefusing("not this text", "Bit_Errore IS NOT 'rifiutato'"));
    surface(*w).VisualizzaDatiGestore();
    // A cell editor opens only on a page on view.
    surface(*w).PageControl1()->setCurrentWidget(surface(*w).pageDatabase());
    surface(*w).pageDatabase()->btnAproTabellaErrori->click();
    auto &m = surface(*w).tbErrori();
    const int col = m.columnOf(QStringLiteral("Bit_Errore"));
    const QString rows = QStringLiteral("SELECT Bit_Errore FROM Errori ORDER BY ID");
    const QStringList before = test::queryRows(surface(*w).SQLConnection(), rows);
    int row = 0;
    if (how == QLatin1String("new row")) {
        surface(*w).pageDatabase()->navErrori->button(Nav::Insert)->click();
        row = m.rowCount() - 1;
    }
    surface(*w).pageDatabase()->gridErrori->setCurrentIndex(m.index(row, col));
    if (how == QLatin1String("editor")) {
        surface(*w).pageDatabase()->gridErrori->edit(surface(*w).pageDatabase()->gridErrori->currentIndex());
        auto *editor = qobject_cast<QLineEdit *>(surface(*w).pageDatabase()->gridErrori->indexWidget(
            surface(*w).pageDatabase()->gridErrori->currentIndex()));
        QVERIFY(editor);
        editor->setText(typed);
    } else {
        if (auto *editor = surface(*w).pageDatabase()->gridErrori->indexWidget(
                surface(*w).pageDatabase()->gridErrori->currentIndex()))
            editor->close();
        QVERIFY(m.setData(m.index(row, col), typed));
    }
    surface(*w).pageDatabase()->btnAproTabellaErrori->click();

    QStringList expected = before;
    if (how == QLatin1String("new row")) expected << typed;
    else if (!refused) expected[0] = typed;
    QCOMPARE(test::queryRows(surface(*w).SQLConnection(), rows), expected);
    QCOMPARE(scope->prompts.errors().size(), refused ? 1 : 0);
    QCOMPARE(m.active(), refused);
    if (refused) {
        // The change is still there to be mended or given up.
        QCOMPARE(m.editingRow(), 0);
        QCOMPARE(m.valueAt(0, col).toString(), typed);
        QVERIFY(surface(*w).pageDatabase()->navErrori->isEnabled());
    }
}

// A site name holding a right-to-left override reads backwards past it: the
// grid shows the control escaped, its editor the text as stored.
void TestRefdbWindow::bidiControlsShownEscaped()
{
    openWith({QStringLiteral("UPDATE ftp SET Nome = 'evil\u202Egpj.exe'")});
    surface(*w).pageFTP()->btnAproTabellaFTP->click();
    auto &m = surface(*w).tbFTP();
    const QModelIndex nome = m.index(0, m.columnOf(QStringLiteral("Nome")));
    QCOMPARE(m.data(nome).toString(), QStringLiteral("evil\\u202Egpj.exe"));
    QCOMPARE(m.data(nome, Qt::EditRole).toString(), QStringLiteral("evil\u202Egpj.exe"));
}

void TestRefdbWindow::passwordsAreMasked()
{
    openWith();
    surface(*w).pageFTP()->btnAproTabellaFTP->click();
    auto &m = surface(*w).tbFTP();
    QCOMPARE(m.columnCount(), 6); // no ID column
    const int pw = m.columnOf(QStringLiteral("Password"));
    QCOMPARE(m.headerData(pw, Qt::Horizontal).toString(), QStringLiteral("Password"));
    QCOMPARE(m.data(m.index(0, pw)).toString(), QString(7, QChar(0x25CF)));
    auto *delegate = qobject_cast<refdb::PasswordDelegate *>(surface(*w).pageFTP()->gridFTP->itemDelegateForColumn(pw));
    QVERIFY(delegate);
    std::unique_ptr<QWidget> editor(
        delegate->createEditor(surface(*w).pageFTP()->gridFTP->viewport(), {}, m.index(0, pw)));
    auto *line = qobject_cast<QLineEdit *>(editor.get());
    QVERIFY(line);
    QCOMPARE(line->echoMode(), QLineEdit::Password);
    // The text typed is what is stored.
    line->setText(QStringLiteral("n3w pass"));
    delegate->setModelData(line, &m, m.index(0, pw));
    surface(*w).pageFTP()->navFTP->button(Nav::Post)->click();
    QCOMPARE(scope->prompts.errors(), QStringList());
    QCOMPARE(test::queryRows(surface(*w).SQLConnection(), QStringLiteral("SELECT Password, Porta FROM ftp")),
             QStringList{"n3w pass|22"});
    QCOMPARE(m.data(m.index(0, pw)).toString(), QString(8, QChar(0x25CF)));
    // Captions can be set by the window translation.
    QVERIFY(m.setHeaderData(pw, Qt::Horizontal, QStringLiteral("Parola chiave")));
    QCOMPARE(surface(*w).pageFTP()->gridFTP->model()->headerData(pw, Qt::Horizontal).toString(),
             QStringLiteral("Parola chiave"));
}

// One click decodes edErrore for the given family and language. Code 3 asks for numbers 28 and 29:
// IT has a text for both, EN only for 29, and MONITOR has none in IT.
void TestRefdbWindow::testPage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("bits"); // edRisultato afterwards
    QTest::addColumn<QString>("memo"); // memErroriTEST afterwards
    QTest::addColumn<QString>("error");
    const QString prev = QStringLiteral("(previous)");
    QTest::newRow("start values") << "3"
                                  << "VANO"
                                  << "IT"
                                  << "0000 0000 0000 0000 0000 0011"
                                  << "Sonda guasta\nPorta aperta"
                                  << "";
    QTest::newRow("hexadecimal") << "0x1"
                                 << "VANO"
                                 << "IT"
                                 << "0000 0000 0000 0000 0000 0001"
                                 << "Porta aperta"
                                 << "";
    QTest::newRow("language shown") << "3"
                                    << "VANO"
                                    << "EN"
                                    << "0000 0000 0000 0000 0000 0011"
                                    << "Door open"
                                    << "";
    QTest::newRow("no message: one empty entry") << "3"
                                                 << "MONITOR"
                                                 << "IT"
                                                 << "0000 0000 0000 0000 0000 0011"
                                                 << ""
                                                 << "";
    // Text that is not a number leaves the old bits in place but still empties the memo, so the
    // messages of an earlier code do not stay beside the error.
    QTest::newRow("not an integer") << "3a"
                                    << "VANO"
                                    << "IT" << prev << ""
                                    << "'3a' is not a valid integer value";
}

void TestRefdbWindow::testPage()
{
    QFETCH(QString, typed);
    QFETCH(QString, family);
    QFETCH(QString, language);
    QFETCH(QString, bits);
    QFETCH(QString, memo);
    QFETCH(QString, error);
    openWith();
    QCOMPARE(surface(*w).pageTest()->edErrore->text(), QStringLiteral("3"));
    QCOMPARE(surface(*w).pageTest()->edTipoErrore->text(), QStringLiteral("VANO"));
    QCOMPARE(surface(*w).pageTest()->gbTest->title(), QStringLiteral("Test "));
    surface(*w).pageTest()->edErrore->setText(typed);
    surface(*w).pageTest()->edTipoErrore->setText(family);
    surface(*w).pageTest()->edRisultato->setText(QStringLiteral("(previous)"));
    surface(*w).pageTest()->memErroriTEST->setPlainText(QStringLiteral("old entry"));
    surface(*w).LinguaTarget() = language;
    surface(*w).pageTest()->btnTestErrore->click();
    QCOMPARE(scope->prompts.errors(), error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(surface(*w).pageTest()->edRisultato->text(), bits);
    QCOMPARE(surface(*w).pageTest()->memErroriTEST->toPlainText(), memo);
}

namespace {

// Readings with ids 500.. holding door, eventi_A and eventi_monitor values.
void fillLog(MemTable &log, const QList<std::array<int, 3>> &rows)
{
    // empty() is relied on to remove the rows, so position i holds id 500 + i; it is not a query
    // for emptiness as in the standard containers.
    log.empty();
    const int id = log.fieldByName(u"id"), data = log.fieldByName(u"Data"), ora = log.fieldByName(u"Ora"),
              door = log.fieldByName(u"door"), ea = log.fieldByName(u"eventi_A"),
              em = log.fieldByName(u"eventi_monitor");
    for (int i = 0; i < rows.size(); ++i) {
        log.append();
        log.setInt(id, 500 + i);
        log.setFloat(data, 46000);
        log.setInt(ora, i);
        log.setInt(door, rows[i][0]);
        log.setInt(ea, rows[i][1]);
        log.setInt(em, rows[i][2]);
        log.post();
    }
    // After the appends the cursor is not on the first reading; callers that do not move it
    // themselves start from there.
    log.first();
}

} // namespace

// Expected stops follow from the four readings in arrowButtons. The door values 1, 0, 0, 2 lead
// from row 0 to row 3; going back from row 1, the neighbouring episode is skipped and nothing is
// found. The eventi_A values 1, 1, 3, 3 change at row 2, where code 3 gives both messages.
void TestRefdbWindow::arrowButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<int>("found"); // IDApertureA, IDEventiA, IDEventiMonitor, in that order
    QTest::addColumn<QString>("memo");
    QTest::newRow("door ->") << "btnAperturaVanoA_A" << 0 << 3 << 503 << "";
    QTest::newRow("door <-, nothing found") << "btnAperturaVanoA_I" << 1 << 0 << 0 << "";
    QTest::newRow("eventi_A ->") << "btnEventiA_A" << 0 << 2 << 502 << "Sonda guasta\nPorta aperta";
    QTest::newRow("eventi_A <-, end reading shows its messages") << "btnEventiA_I" << 0 << 0 << 0 << "Porta aperta";
    // Code 2 would select "Sonda guasta" in family VANO. The empty memo shows that the button
    // looks under MONITOR, which has no IT text.
    QTest::newRow("eventi_monitor ->, family MONITOR") << "btnEventiMONITOR_A" << 0 << 3 << 503 << "";
}

void TestRefdbWindow::arrowButtons()
{
    QFETCH(QString, button);
    QFETCH(int, start);
    QFETCH(int, stop);
    QFETCH(int, found);
    QFETCH(QString, memo);
    openWith();
    //               door eventi_A eventi_monitor
    fillLog(*surface(*w).cdsLog(), {{1, 1, 0}, {0, 1, 0}, {0, 3, 0}, {2, 3, 2}});
    surface(*w).cdsLog()->moveTo(start);
    surface(*w).IDApertureA() = surface(*w).IDEventiA() = surface(*w).IDEventiMonitor() = surface(*w).IDBlackOUT() = -1;
    surface(*w).pageDati()->memErrori->setPlainText(QStringLiteral("from before"));
    w->findChild<QPushButton *>(button)->click();
    QCOMPARE(scope->prompts.errors(), QStringList());
    QCOMPARE(surface(*w).cdsLog()->recNo(), stop);
    QCOMPARE(surface(*w).IDApertureA() + surface(*w).IDEventiA() + surface(*w).IDEventiMonitor(), found);
    QCOMPARE(surface(*w).IDBlackOUT(), 0);
    QCOMPARE(surface(*w).pageDati()->memErrori->toPlainText(), memo);
    QVERIFY(!surface(*w).cdsLog()->controlsDisabled());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestRefdbWindow::searchErrorResumesTheGrid()
{
    openWith({QStringLiteral("DROP TABLE Errori")});
    fillLog(*surface(*w).cdsLog(), {{0, 0, 0}, {0, 4, 0}});
    surface(*w).pageDati()->btnEventiA_A->click();
    QCOMPARE(scope->prompts.errors().size(), 1);
    QVERIFY2(scope->prompts.errors().first().contains(QStringLiteral("errori")),
             qPrintable(scope->prompts.errors().first()));
    QCOMPARE(surface(*w).cdsLog()->recNo(), 1);
    QCOMPARE(surface(*w).IDEventiA(), 501);
    QVERIFY(!surface(*w).cdsLog()->controlsDisabled());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestRefdbWindow)
#include "test_refdb_window.moc"
