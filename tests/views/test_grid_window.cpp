// The two grids of the main window: profiles at start-up and after an
// import, red cells, the focus following the table's cursor and a click
// moving it, sorting from the header, filtering with its bar, the column
// customisation list and what the export reads.
#include "DateTime.h"
#include "FMainTestSurface.h"
#include "GridFilterBar.h"
#include "GridView.h"
#include "TestSupport.h"

#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QtTest>

using namespace gl;
using namespace gl::views;

// init() and cleanup() run around each test, so every test has a new window and new prompts. The
// temporary folder and its reference database last for the whole run.
class TestGridWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startUpShowsTheUserProfileAndNoRows();
    void importWithoutCompartmentB();
    void focusFollowsTheCursorAndAClickMovesIt();
    void headerClickSortsAndTheReadingStaysFocused();
    void filterFromTheHeaderShowsItsBar();
    void arrowOntoAFilteredReading_data();
    void arrowOntoAFilteredReading();
    void customizationListSwitchesColumns();
    void translatedCaptionLosesItsHighlighting();
    void gridLinesInButtonFace();
    void widthsSurviveAWalkAndRefitAfterAnImport();
    void nothingIsPaintedWhileSuspended();

private:
    // Fills cdsLog the way an import does: suspended, rows appended, resumed.
    void importReadings(int n, bool withB);
    QStringList shownCaptions(QTableView *grid) const;
    QModelIndex cell(int row, const char *field) const;
    // Takes the background the model gives, without painting. A cell with no background yields a
    // default brush, whose colour is black, so it counts as not red.
    bool red(const QModelIndex &i) const
    {
        return i.data(Qt::BackgroundRole).value<QBrush>().color() == QColor(255, 0, 0);
    }

    QTemporaryDir dir_;
    std::unique_ptr<test::PromptsScope> prompts_;
    // Declared after prompts_, so it is also destroyed before them if cleanup() did not run.
    std::unique_ptr<TFRM_Main> w_;
};

void TestGridWindow::initTestCase()
{
    // The window opens its reference database in the working folder.
    QVERIFY(QDir::setCurrent(dir_.path()));
    // Made once and used by every window of the run.
    test::createReferenceDb(dir_.filePath(QStringLiteral("Glacelog.db")));
}

void TestGridWindow::init()
{
    prompts_ = std::make_unique<test::PromptsScope>();
    w_ = std::make_unique<TFRM_Main>();
    w_->show();
    // The tests click at pixel positions and grab the viewport, which needs a window that is
    // really on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    // Starting up must ask nothing. An early prompt would also use up an answer that a test queues
    // for later.
    QCOMPARE(prompts_->prompts.asked().size(), 0);
}

void TestGridWindow::cleanup()
{
    // The window goes before the prompts, so whatever it asks while closing still meets the
    // scripted ones.
    w_.reset();
    prompts_.reset();
}

void TestGridWindow::importReadings(int n, bool withB)
{
    MemTable &t = *surface(*w_).cdsLog();
    // While suspended the grid does not follow the single rows; it takes them over together at the
    // resume.
    t.disableControls();
    t.empty();
    for (int i = 0; i < n; ++i) {
        t.append();
        t.setInt(t.fieldByName(u"id"), i + 1);
        // The seconds argument is the distance from 08:00, 30 per row, and passes 59 from the
        // third row on. Tests that find a reading by its position rely on Data rising with i.
        t.setFloat(t.fieldByName(u"Data"), dt::fromParts(2024, 3, 1, 8, 0, 30 * i));
        t.setInt(t.fieldByName(u"Ora"), 8);
        // s1 falls by 1 per row: -18.5, -19.5 and so on. An ascending sort on it therefore turns
        // the rows exactly round.
        t.setFloat(t.fieldByName(u"s1"), -18.5 - i);
        // The door is open on rows 0, 3, 6 and so on: two of 5 rows, three of 9.
        t.setInt(t.fieldByName(u"door"), i % 3 == 0 ? 1 : 0);
        t.setInt(t.fieldByName(u"eventi_A"), 0);
        t.setText(t.fieldByName(u"address_B"), withB ? QStringLiteral("02") : QString());
        // Without compartment B the field stays null, which is what makes the door_B cells red
        // once their column is shown.
        if (withB) t.setInt(t.fieldByName(u"door_B"), 0);
        t.post();
    }
    // The cursor and the column profile are put in place before the resume, so the grid reloads
    // once and straight into its final state.
    t.first();
    surface(*w_).VisualizzaDatiVanoB(withB);
    t.enableControls();
}

// Asks the grid, not the view model, which columns are hidden, so it also proves that the widget
// followed the profile.
QStringList TestGridWindow::shownCaptions(QTableView *grid) const
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c)) out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

QModelIndex TestGridWindow::cell(int row, const char *field) const
{
    return surface(*w_).pageDati()->gridDatiElenco->model()->index(
        row, surface(*w_).pageDati()->gridDatiDBTableView1->columnByField(QString::fromLatin1(field)));
}

void TestGridWindow::startUpShowsTheUserProfileAndNoRows()
{
    const QStringList caps = shownCaptions(surface(*w_).pageDati()->gridDatiElenco);
    QCOMPARE(caps.size(), 26);
    QCOMPARE(caps.mid(0, 4), (QStringList{"Data", "Ora", "Minuto", "s1"}));
    QCOMPARE(caps.back(), QStringLiteral("pt100_B"));
    QCOMPARE(surface(*w_).pageDati()->gridDatiElenco->model()->rowCount(), 0);
    QCOMPARE(surface(*w_).pageDati()->gridDatiElenco->model()->columnCount(), 84);
    QCOMPARE(shownCaptions(surface(*w_).pageMinimoMassimo()->gridMinMax).size(), 9);
    QVERIFY(surface(*w_).pageDati()->gridDatiElenco->editTriggers() == QAbstractItemView::NoEditTriggers);
}

void TestGridWindow::importWithoutCompartmentB()
{
    importReadings(5, false);
    const QStringList caps = shownCaptions(surface(*w_).pageDati()->gridDatiElenco);
    QCOMPARE(caps.size(), 16);
    QVERIFY(!caps.contains("door_B"));
    QCOMPARE(surface(*w_).pageDati()->gridDatiElenco->model()->rowCount(), 5);
    QVERIFY(red(cell(0, "door")));
    QVERIFY(!red(cell(1, "door")));
    QVERIFY(!red(cell(0, "eventi_A")));

    // Every column shown ("Visualizzo tutti i campi"): the empty compartment-B door and event cells are red.
    surface(*w_).pageTest()->bntVisualizzoTuttiCampi->click();
    QCOMPARE(shownCaptions(surface(*w_).pageDati()->gridDatiElenco).size(), 84);
    QVERIFY(red(cell(2, "door_B")));
    QVERIFY(red(cell(2, "eventi_B")));
    QVERIFY(!red(cell(2, "assenza_rete_B")));
    surface(*w_).pageTest()->btnNascondoCampiVanoB->click();
    QCOMPARE(shownCaptions(surface(*w_).pageDati()->gridDatiElenco).size(), 74);

    // What the export reads: the visible columns and their captions, rows in view order.
    const GridSnapshot s = surface(*w_).gridSnapshot(surface(*w_).pageDati()->gridDatiElenco);
    QCOMPARE(s.captions, shownCaptions(surface(*w_).pageDati()->gridDatiElenco));
    QCOMPARE(int(s.rows.size()), 5);
}

void TestGridWindow::focusFollowsTheCursorAndAClickMovesIt()
{
    importReadings(200, true);
    QTableView *g = surface(*w_).pageDati()->gridDatiElenco;
    QCOMPARE(g->currentIndex().row(), 0); // the resume brings the focus to the current row
    surface(*w_).cdsLog()->last();
    QCOMPARE(g->currentIndex().row(), 199);
    QVERIFY(g->viewport()->rect().contains(g->visualRect(g->currentIndex()).center()));

    // A cursor move while suspended waits for the resume.
    surface(*w_).cdsLog()->disableControls();
    surface(*w_).cdsLog()->moveTo(10);
    QCOMPARE(g->currentIndex().row(), 199);
    surface(*w_).cdsLog()->enableControls();
    QCOMPARE(g->currentIndex().row(), 10);

    // Following the cursor scrolls to its row, not back to the first column.
    QScrollBar *hs = g->horizontalScrollBar();
    hs->setValue(hs->maximum());
    QVERIFY(hs->value() > 0);
    surface(*w_).cdsLog()->moveTo(150);
    QCOMPARE(g->currentIndex().row(), 150);
    QCOMPARE(hs->value(), hs->maximum());

    const QModelIndex target = g->indexAt(g->viewport()->rect().center());
    QVERIFY(target.isValid());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(target).center());
    QCOMPARE(surface(*w_).cdsLog()->recNo(), target.row());
}

void TestGridWindow::headerClickSortsAndTheReadingStaysFocused()
{
    importReadings(30, true);
    surface(*w_).cdsLog()->moveTo(7); // s1 = -25.5
    auto *g = surface(*w_).pageDati()->gridDatiElenco;
    const int s1 = surface(*w_).pageDati()->gridDatiDBTableView1->columnByField(u"s1");
    const auto clickHeader = [&] {
        QHeaderView *h = g->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(s1) + 5, h->height() / 2));
    };
    QHeaderView *h = g->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::RightButton, {}, QPoint(h->sectionViewportPosition(s1) + 5, h->height() / 2));
    QCOMPARE(surface(*w_).pageDati()->gridDatiDBTableView1->sortOrder(),
             SortOrder::None); // the right button opens the menu only
    clickHeader();
    QCOMPARE(surface(*w_).pageDati()->gridDatiDBTableView1->sortOrder(), SortOrder::Ascending);
    QCOMPARE(g->model()->index(0, s1).data().toString(), QStringLiteral("-47.5"));
    QCOMPARE(g->currentIndex().row(), 22);
    QCOMPARE(surface(*w_).cdsLog()->recNo(), 7);
    QVERIFY(g->horizontalHeader()->isSortIndicatorShown());
    clickHeader();
    QCOMPARE(g->currentIndex().row(), 7);
    clickHeader();
    QCOMPARE(surface(*w_).pageDati()->gridDatiDBTableView1->sortOrder(), SortOrder::None);
    QVERIFY(!g->horizontalHeader()->isSortIndicatorShown());
    // A reset keeps the columns hidden by the profile.
    QCOMPARE(shownCaptions(g).size(), 26);
}

void TestGridWindow::filterFromTheHeaderShowsItsBar()
{
    importReadings(9, true);
    auto *g = static_cast<GridView *>(surface(*w_).pageDati()->gridDatiElenco);
    auto *bar = surface(*w_).pageDati()->findChild<GridFilterBar *>();
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());
    const int door = surface(*w_).pageDati()->gridDatiDBTableView1->columnByField(u"door");
    prompts_->prompts.answerText(QStringLiteral("1"));
    g->filterByValue(door);
    QCOMPARE(g->model()->rowCount(), 3);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->text(), QStringLiteral("Filtro: door = 1"));
    QCOMPARE(int(surface(*w_).gridSnapshot(g).rows.size()), 3);

    prompts_->prompts.answerText(QStringLiteral("-20"));
    prompts_->prompts.answerText(QString());
    g->filterByRange(surface(*w_).pageDati()->gridDatiDBTableView1->columnByField(u"s1"));
    QCOMPARE(g->model()->rowCount(), 1); // door 1 at s1 -18.5 only
    prompts_->prompts.answerText(QStringLiteral("x"));
    g->filterByValue(door); // refused: the error report, filters unchanged
    QCOMPARE(prompts_->prompts.errors().size(), 1);

    QCOMPARE(g->model()->rowCount(), 1);

    QTest::mouseClick(bar->clearButton(), Qt::LeftButton);
    QCOMPARE(g->model()->rowCount(), 9);
    QVERIFY(!bar->isVisible());
}

void TestGridWindow::arrowOntoAFilteredReading_data()
{
    // Nine readings, door open on the 1st, 4th and 7th (ids 1, 4, 7).
    QTest::addColumn<QString>("door"); // the filter: rows whose door equals this
    QTest::addColumn<int>("start");    // id of the reading focused first
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("reached");  // id of the reading the search stops on
    QTest::addColumn<bool>("cleared"); // the filter had to go
    // Door 0 shows readings 2, 3, 5, 6, 8 and 9. The next open door after 2 is on reading 4, which
    // is not among them, so the filter must go.
    QTest::newRow("found reading hidden by the filter") << "0" << 2 << "btnAperturaVanoA_A" << 4 << true;
    QTest::newRow("found reading shown by the filter") << "1" << 1 << "btnAperturaVanoA_A" << 4 << false;
    QTest::newRow("backwards onto a hidden reading") << "0" << 6 << "btnAperturaVanoA_I" << 4 << true;
    // No open door follows reading 7, so the search ends on the last reading, 9. Its door is 0,
    // and the filter door = 1 hides it.
    QTest::newRow("nothing found, last reading hidden") << "1" << 7 << "btnAperturaVanoA_A" << 9 << true;
    // The import sets eventi_A to 0 throughout, so there is no event to find and the search also
    // ends on 9, which this filter shows.
    QTest::newRow("event search, end reading shown") << "0" << 2 << "btnEventiA_A" << 9 << false;
}

void TestGridWindow::arrowOntoAFilteredReading()
{
    QFETCH(QString, door);
    QFETCH(int, start);
    QFETCH(QString, button);
    QFETCH(int, reached);
    QFETCH(bool, cleared);
    importReadings(9, false);
    auto *g = static_cast<GridView *>(surface(*w_).pageDati()->gridDatiElenco);
    GridModel &m = *surface(*w_).pageDati()->gridDatiDBTableView1;
    auto *bar = surface(*w_).pageDati()->findChild<GridFilterBar *>();
    MemTable &t = *surface(*w_).cdsLog();
    const int id = t.fieldByName(u"id");
    QVERIFY(t.locate(id, start));
    prompts_->prompts.answerText(door);
    g->filterByValue(m.columnByField(u"door"));
    QVERIFY(m.filtered());
    QCOMPARE(t.asInt(id), start);

    w_->findChild<QPushButton *>(button)->click();
    QCOMPARE(prompts_->prompts.errors(), QStringList());
    QCOMPARE(t.asInt(id), reached);
    QCOMPARE(m.filtered(), !cleared);
    QCOMPARE(g->model()->rowCount(), cleared ? 9 : (door == QLatin1String("1") ? 3 : 6));
    // The grid focuses the reading reached, whatever the filter was.
    QVERIFY(g->currentIndex().isValid());
    QCOMPARE(m.storageRow(g->currentIndex().row()), t.currentRow());
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->text(), cleared ? QStringLiteral("Filtro tolto: la lettura raggiunta era nascosta dal filtro")
                                  : QStringLiteral("Filtro: door = ") + door);
    QCOMPARE(bar->clearButton()->isVisible(), !cleared);
    // The notice stays until the focus moves on.
    g->setCurrentIndex(g->model()->index(0, g->currentIndex().column()));
    QCOMPARE(bar->isVisible(), !cleared);
}

void TestGridWindow::customizationListSwitchesColumns()
{
    auto *g = static_cast<GridView *>(surface(*w_).pageDati()->gridDatiElenco);
    const int door = surface(*w_).pageDati()->gridDatiDBTableView1->columnByField(u"door");
    std::unique_ptr<QMenu> menu(g->headerMenu(door));
    auto *list = menu->findChild<QListWidget *>(QStringLiteral("columnCustomization"));
    QVERIFY(list);
    QCOMPARE(list->count(), 84);
    QCOMPARE(list->item(door)->checkState(), Qt::Checked);
    list->item(door)->setCheckState(Qt::Unchecked);
    QVERIFY(g->isColumnHidden(door));
    const int id = surface(*w_).pageDati()->gridDatiDBTableView1->columnByField(u"id");
    QCOMPARE(list->item(id)->checkState(), Qt::Unchecked);
    list->item(id)->setCheckState(Qt::Checked);
    QVERIFY(!g->isColumnHidden(id));
}

void TestGridWindow::translatedCaptionLosesItsHighlighting()
{
    importReadings(3, true);
    QAbstractItemModel *m = surface(*w_).pageDati()->gridDatiElenco->model();
    const int door = surface(*w_).pageDati()->gridDatiDBTableView1->columnByField(u"door");
    QVERIFY(red(cell(0, "door")));
    QVERIFY(m->setHeaderData(door, Qt::Horizontal, QStringLiteral("Porta"), Qt::DisplayRole));
    QCOMPARE(m->headerData(door, Qt::Horizontal).toString(), QStringLiteral("Porta"));
    QVERIFY(!red(cell(0, "door")));
    QCOMPARE(surface(*w_).gridSnapshot(surface(*w_).pageDati()->gridDatiElenco).captions.at(7),
             QStringLiteral("Porta"));
}

void TestGridWindow::gridLinesInButtonFace()
{
    QTableView *g = surface(*w_).pageMinimoMassimo()->gridMinMax;
    QStyleOption opt;
    opt.initFrom(g);
    QCOMPARE(QColor::fromRgba(QRgb(g->style()->styleHint(QStyle::SH_Table_GridLineColor, &opt, g))),
             g->palette().color(QPalette::Button));
}

void TestGridWindow::widthsSurviveAWalkAndRefitAfterAnImport()
{
    importReadings(20, true);
    QHeaderView *h = surface(*w_).pageDati()->gridDatiElenco->horizontalHeader();
    const int s1 = surface(*w_).pageDati()->gridDatiDBTableView1->columnByField(u"s1");
    const int fitted = h->sectionSize(s1);
    h->resizeSection(s1, fitted + 150);
    // A walk that suspends the table (building the chart) leaves the user's widths.
    surface(*w_).cdsLog()->disableControls();
    surface(*w_).cdsLog()->first();
    surface(*w_).cdsLog()->enableControls();
    QCOMPARE(h->sectionSize(s1), fitted + 150);
    importReadings(30, true);
    QCOMPARE(h->sectionSize(s1), fitted);
}

void TestGridWindow::nothingIsPaintedWhileSuspended()
{
    importReadings(20, true);
    QTableView *g = surface(*w_).pageDati()->gridDatiElenco;
    const auto redPixels = [g] {
        const QImage img = g->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                if (img.pixelColor(x, y) == QColor(255, 0, 0)) ++n;
        return n;
    };
    QVERIFY(redPixels() > 0);
    // Suspended, a repaint shows none of the rows, half-loaded as they may be.
    surface(*w_).cdsLog()->disableControls();
    QCOMPARE(redPixels(), 0);
    surface(*w_).cdsLog()->enableControls();
    QVERIFY(redPixels() > 0);
}

QTEST_MAIN(TestGridWindow)
#include "test_grid_window.moc"
