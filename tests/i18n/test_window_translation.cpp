// Whole-window translation and the language box, against a real reference database.
#include "ChartPlot.h"
#include "FMainTestSurface.h"
#include "GapLayer.h"
#include "RecordNavigator.h"
#include "Sqlite.h"
#include "TestSupport.h"
#include "WindowTranslation.h"
#include "Errors.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTabBar>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <sqlite3.h>

using namespace gl;
using PartOf = std::function<bool(TFRM_Main &w, QWidget *widget)>;
// Lets the predicate travel through QVariant as a column of test data. The macro has to stand
// outside every namespace.
Q_DECLARE_METATYPE(PartOf)

namespace {

// The extra statements run while the database is created, before a window opens it, so start-up
// already sees their rows, triggers or dropped tables.
void applySchema(const QString &path, const QStringList &extraSql = {}) { test::createReferenceDb(path, extraSql); }

// For a test whose window is still open: it reads through the connection the window itself uses.
QStringList query(sql::Connection &c, const QString &sqlText) { return test::queryRows(c, sqlText); }

// For a test whose window is closed: it opens a connection of its own, read-only so that checking
// cannot change the file.
QStringList query(const QString &path, const QString &sqlText)
{
    sql::Connection c(QString(), sql::Connection::Mode::ReadOnly);
    c.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + path);
    return test::queryRows(c, sqlText);
}

// A window in its own working directory, created and shown as at start-up.
struct Window {
    explicit Window(const QString &dir)
    {
        QDir::setCurrent(dir);
        w = std::make_unique<TFRM_Main>();
        w->show();
        QCoreApplication::processEvents();
    }
    ~Window() { w.reset(); }
    void pick(const QString &lang)
    {
        surface(*w).pageDati()->cbLingua->setCurrentIndex(surface(*w).pageDati()->cbLingua->findData(lang));
        surface(*w).cbLinguaClick();
    }
    std::unique_ptr<TFRM_Main> w;
};

} // namespace

// The tests drive a real main window through its language box and compare what it shows with the
// rows in its database. Reported errors are collected in the prompts scope, which most tests
// expect to stay empty.
class TestWindowTranslation : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row, so that errors collected in one do not count in
    // the next. It must exist before the window, whose start-up can already report some.
    void init() { scope = std::make_unique<test::PromptsScope>(); }
    void cleanup()
    {
        // By now the test's temporary directory, which was the working directory, has gone out of
        // scope. Moving away gives the next test a working directory that exists.
        scope.reset();
        QDir::setCurrent(QDir::tempPath());
    }
    void emptyDictionaryFillsOnceAndKeepsItalian();
    void roundTripItalianEnglishItalian();
    void chartTextsGoThroughTheDictionary();
    void readOnlyDictionaryStillSwitches();
    void lookUpErrorEndsTheRunButTheWindowOpens();
    void translatedCaptionEndsHighlighting();
    void siteDialogTranslatedOnceAtCreation();
    void kindsOfOurWidgets_data();
    void kindsOfOurWidgets();
    void partsLeftAlone_data();
    void partsLeftAlone();
    void qtDialogsFollowTheLanguageBox_data();
    void qtDialogsFollowTheLanguageBox();

private:
    std::unique_ptr<test::PromptsScope> scope;
};

void TestWindowTranslation::emptyDictionaryFillsOnceAndKeepsItalian()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Glacelog.db"));
    applySchema(db);
    QStringList tabCaptions;
    {
        Window win(dir.path());
        QCOMPARE(scope->prompts.errors(), QStringList());
        QCOMPARE(win.w->windowTitle(), QStringLiteral("Glacelog 6.1"));
        for (int i = 0; i < surface(*win.w).PageControl1()->count(); ++i)
            tabCaptions << surface(*win.w).PageControl1()->tabText(i);
        QCOMPARE(surface(*win.w).PageControl1()->tabText(0), QStringLiteral("Dati"));
        QCOMPARE(surface(*win.w).dxCaricaLetture()->text(), QStringLiteral("Carica Letture"));
        QCOMPARE(surface(*win.w).LinguaAttuale(), QStringLiteral("IT"));
        QCOMPARE(surface(*win.w).LinguaTarget(), QStringLiteral("IT"));
    }
    // One "IT" row per distinct text, each its own translation.
    QCOMPARE(query(db, QStringLiteral("SELECT Lingua, Italiano, count(*) FROM traduzioni GROUP BY Lingua, Italiano "
                                      "HAVING count(*) > 1")),
             QStringList());
    QCOMPARE(
        query(db, QStringLiteral("SELECT count(*) FROM traduzioni WHERE Lingua <> 'IT' OR Italiano <> Desc_Lingua")),
        QStringList{QStringLiteral("0")});
    const QStringList texts = query(db, QStringLiteral("SELECT Italiano FROM traduzioni"));
    for (const char *t : {"Glacelog 6.1", "Dati", "Grafici", "Minimo / Massimo", "Carica Letture", "APERTURE PORTE",
                          "VANO A", "...", "Main", ""})
        QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
    // Every tab caption, the hidden tabs' too, whether its page is a plain widget or a page class.
    for (const QString &caption : tabCaptions) QVERIFY2(texts.contains(caption), qPrintable(caption));
    // The language box, the status bar and memos are not translated ("Italiano"
    // itself is a column caption of the dictionary's own grid, so only "English" tells).
    for (const char *t : {"English", "Deutsche"}) QVERIFY2(!texts.contains(QString::fromUtf8(t)), t);
}

void TestWindowTranslation::roundTripItalianEnglishItalian()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Glacelog.db"));
    applySchema(db,
                {QStringLiteral("INSERT INTO traduzioni (Lingua, Italiano, Desc_Lingua) VALUES "
                                "('EN', 'Dati', 'Data'), ('EN', 'Carica Letture', 'Load readings'), "
                                "('EN', 'APERTURE PORTE', 'DOOR OPENINGS'), ('EN', 'HightTempLim', 'High limit')")});
    Window win(dir.path());
    win.pick(QStringLiteral("EN"));
    QCOMPARE(scope->prompts.errors(), QStringList());
    QCOMPARE(surface(*win.w).LinguaAttuale(), QStringLiteral("IT"));
    QCOMPARE(surface(*win.w).LinguaTarget(), QStringLiteral("EN"));
    QCOMPARE(surface(*win.w).PageControl1()->tabText(0), QStringLiteral("Data"));
    QCOMPARE(surface(*win.w).dxCaricaLetture()->text(), QStringLiteral("Load readings"));
    QCOMPARE(surface(*win.w).dxCaricaLetture()->toolTip(), QStringLiteral("Load readings"));
    QCOMPARE(surface(*win.w).pageDati()->gbAperturaPorte->title(), QStringLiteral("DOOR OPENINGS"));
    QCOMPARE(surface(*win.w).PageControl1()->tabText(1), QStringLiteral("Grafici")); // no EN row yet: stays Italian
    QCOMPARE(surface(*win.w).pageGrafici()->seriesTitles().value(10), QStringLiteral("High limit"));
    // The EN rows the window lacked were added, holding the Italian text.
    QCOMPARE(query(surface(*win.w).SQLConnection(),
                   QStringLiteral("SELECT Desc_Lingua FROM traduzioni WHERE Lingua = 'EN' AND Italiano = 'Grafici'")),
             QStringList{QStringLiteral("Grafici")});

    win.pick(QStringLiteral("IT"));
    QCOMPARE(surface(*win.w).LinguaAttuale(), QStringLiteral("EN"));
    QCOMPARE(surface(*win.w).LinguaTarget(), QStringLiteral("IT"));
    QCOMPARE(surface(*win.w).PageControl1()->tabText(0), QStringLiteral("Dati"));
    QCOMPARE(surface(*win.w).dxCaricaLetture()->text(), QStringLiteral("Carica Letture"));
    QCOMPARE(surface(*win.w).pageDati()->gbAperturaPorte->title(), QStringLiteral("APERTURE PORTE"));
    QCOMPARE(surface(*win.w).pageGrafici()->seriesTitles().value(10), QStringLiteral("HightTempLim"));
    QCOMPARE(scope->prompts.errors(), QStringList());
}

void TestWindowTranslation::chartTextsGoThroughTheDictionary()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Glacelog.db"));
    applySchema(db, {QStringLiteral(
                        "INSERT INTO traduzioni (Lingua, Italiano, Desc_Lingua) VALUES "
                        "('EN', 'Temperatura (\u00B0C)', 'Temperature (\u00B0C)'), ('EN', 'nessun dato', 'no data'), "
                        "('EN', 'nessuna lettura nell''intervallo', 'no readings in the range')")});
    Window win(dir.path());
    gl::chart::ChartPlot &chart = *surface(*win.w).pageGrafici()->chartPlot;
    // The first start fills the dictionary with the chart's texts too.
    for (const char *t : {"Temperatura (\u00B0C)", "nessun dato"})
        QCOMPARE(query(surface(*win.w).SQLConnection(),
                       QStringLiteral("SELECT count(*) FROM traduzioni WHERE Lingua = 'IT' AND "
                                      "Italiano = '%1'")
                           .arg(QString::fromUtf8(t))),
                 QStringList{QStringLiteral("1")});
    QCOMPARE(chart.valueAxisLabel(), QStringLiteral("Temperatura (\u00B0C)"));
    win.pick(QStringLiteral("EN"));
    QCOMPARE(chart.valueAxisLabel(), QStringLiteral("Temperature (\u00B0C)"));
    QCOMPARE(chart.gapLayer()->prefix(), QStringLiteral("no data"));
    surface(*win.w).btnCalcoloCDSperGraficoClick(); // an empty log: nothing in the range
    QCOMPARE(chart.messageText(), QStringLiteral("no readings in the range"));
    win.pick(QStringLiteral("IT"));
    QCOMPARE(chart.valueAxisLabel(), QStringLiteral("Temperatura (\u00B0C)"));
    QCOMPARE(chart.messageText(), QStringLiteral("nessuna lettura nell'intervallo"));
    QCOMPARE(scope->prompts.errors(), QStringList());
}

void TestWindowTranslation::readOnlyDictionaryStillSwitches()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Glacelog.db"));
    applySchema(
        db, {QStringLiteral("INSERT INTO traduzioni (Lingua, Italiano, Desc_Lingua) VALUES ('EN', 'Dati', 'Data')"),
             // A dictionary that refuses every new row, whoever runs the test
             // (file modes do not stop root; the window runs no trigger). Its
             // indexes are there, so opening it has nothing to add.
             QStringLiteral("CREATE TABLE t2 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Lingua TEXT, Italiano TEXT, "
                            "Desc_Lingua TEXT, CONSTRAINT \"attempt to write a readonly database\" CHECK (ID <= 1))"),
             QStringLiteral("INSERT INTO t2 SELECT * FROM traduzioni"), QStringLiteral("DROP TABLE traduzioni"),
             QStringLiteral("ALTER TABLE t2 RENAME TO traduzioni"),
             QStringLiteral("CREATE INDEX traduzioni_lingua_desc_lingua ON traduzioni (Lingua, Desc_Lingua)"),
             QStringLiteral("CREATE INDEX traduzioni_lingua_italiano ON traduzioni (Lingua, Italiano)")});
    QVERIFY(QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QByteArray before = test::fileHash(db);
    {
        Window win(dir.path());
        win.pick(QStringLiteral("EN"));
        QCOMPARE(surface(*win.w).PageControl1()->tabText(0), QStringLiteral("Data"));
        win.pick(QStringLiteral("IT"));
        QCOMPARE(surface(*win.w).PageControl1()->tabText(0), QStringLiteral("Dati"));
        QCOMPARE(scope->prompts.errors(), QStringList());
    }
    QCOMPARE(test::fileHash(db), before);
}

void TestWindowTranslation::lookUpErrorEndsTheRunButTheWindowOpens()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Glacelog.db"));
    // Only the dictionary is dropped, so the rest of the database is there for the window to open
    // with.
    applySchema(db, {QStringLiteral("DROP TABLE traduzioni")});
    Window win(dir.path());
    QVERIFY(win.w->isVisible());
    // Creation and show each report the failing look-up once.
    QCOMPARE(scope->prompts.errors().size(), 2);
    // The message has to name the table, so that whoever reads it can tell what failed.
    QVERIFY(scope->prompts.errors().first().contains(QStringLiteral("traduzioni")));
    scope->prompts.clear();
    // The handler's error reaches the caller (the box's signal reports it).
    QVERIFY_THROWS_EXCEPTION(UserError, win.pick(QStringLiteral("EN")));
    // The target language is set before the look-ups start and is not put back when one fails,
    // while the captions keep their old text.
    QCOMPARE(surface(*win.w).LinguaTarget(), QStringLiteral("EN"));
    QCOMPARE(surface(*win.w).PageControl1()->tabText(0), QStringLiteral("Dati"));
}

void TestWindowTranslation::translatedCaptionEndsHighlighting()
{
    QTemporaryDir dir;
    applySchema(
        dir.filePath(QStringLiteral("Glacelog.db")),
        {QStringLiteral("INSERT INTO traduzioni (Lingua, Italiano, Desc_Lingua) VALUES ('EN', 'door', 'Door A')")});
    Window win(dir.path());
    MemTable &log = *surface(*win.w).cdsLog();
    log.append();
    log.setInt(log.fieldByName(u"id"), 1);
    log.setFloat(log.fieldByName(u"Data"), 45000.5);
    log.setInt(log.fieldByName(u"door"), 1);
    log.setInt(log.fieldByName(u"assenza_rete"), 1);
    log.post();
    QAbstractItemModel *m = surface(*win.w).pageDati()->gridDatiElenco->model();
    const auto column = [m](const QString &caption) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == caption) return c;
        return -1;
    };
    const auto red = [m](int c) {
        return m->data(m->index(0, c), Qt::BackgroundRole).value<QColor>() == QColor(255, 0, 0);
    };
    const int door = column(QStringLiteral("door")), blackout = column(QStringLiteral("assenza_rete"));
    QVERIFY(door >= 0 && blackout >= 0);
    QVERIFY(red(door));
    QVERIFY(red(blackout));

    win.pick(QStringLiteral("EN"));
    QCOMPARE(m->headerData(door, Qt::Horizontal).toString(), QStringLiteral("Door A"));
    QVERIFY(!red(door));    // the rule keys on the caption, which no longer reads "door"
    QVERIFY(red(blackout)); // untranslated caption: still highlighted
    win.pick(QStringLiteral("IT"));
    QVERIFY(red(door));
}

// The dialog is translated once, when start-up creates it in Italian. The seeded EN rows make the
// test meaningful: had the switch reached the dialog, its title would now read "Choose sites".
void TestWindowTranslation::siteDialogTranslatedOnceAtCreation()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Glacelog.db"));
    applySchema(db, {QStringLiteral("INSERT INTO traduzioni (Lingua, Italiano, Desc_Lingua) VALUES "
                                    "('EN', 'Continua', 'Continue'), ('EN', 'Scelta FTP', 'Choose sites')")});
    Window win(dir.path());
    // The dialog already exists before anyone opens it, which is how its texts can reach the
    // dictionary at start-up.
    QWidget *dialog = surface(*win.w).sceltaFTPWindow();
    QVERIFY(dialog);
    auto *cont = dialog->findChild<QPushButton *>(QStringLiteral("btnContinua"));
    QVERIFY(cont);
    // Its texts joined the dictionary at start-up...
    const QStringList it =
        query(surface(*win.w).SQLConnection(), QStringLiteral("SELECT Italiano FROM traduzioni WHERE Lingua = 'IT'"));
    // Besides the title and the button, "Nome" and "Host" have to be there as well.
    for (const char *t : {"Scelta FTP", "Continua", "Nome", "Host"}) QVERIFY2(it.contains(QString::fromUtf8(t)), t);
    // ...but later switches reach only the main window.
    win.pick(QStringLiteral("EN"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Scelta FTP"));
    QCOMPARE(cont->text(), QStringLiteral("Continua"));
    QCOMPARE(scope->prompts.errors(), QStringList());
}

// The kind decides how translation treats a widget. Widgets are named here by object name, so
// renaming one in the window makes its row fail at the look-up, before any kind is compared.
void TestWindowTranslation::kindsOfOurWidgets_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("kind");
    QTest::newRow("label") << "lbTotaleBlackOUT"
                           << "tlabel";
    QTest::newRow("push button") << "btnBlackOUT_I"
                                 << "tbutton";
    QTest::newRow("group box") << "gbBlackout"
                               << "tgroupbox";
    QTest::newRow("page") << "pageGrafici"
                          << "ttabsheet";
    QTest::newRow("ribbon command") << "dxCaricaLetture"
                                    << "tdxbarbutton";
    QTest::newRow("ribbon tab") << "ribMain"
                                << "tdxribbontab";
    QTest::newRow("toolbar") << "bmMain"
                             << "tdxbar";
    QTest::newRow("header panel") << "Panel1"
                                  << "tpanel";
    QTest::newRow("readings grid") << "gridDatiElenco"
                                   << "tcxgriddbtableview";
    QTest::newRow("chart") << "Grafico"
                           << "tdbchart";
    // An empty kind keeps the box out of the translation, so each language stays listed under its
    // own name; the first test checks that "English" and "Deutsche" get no rows.
    QTest::newRow("language box is no kind") << "cbLingua"
                                             << "";
    // A memo holds content and not a caption, so it has no kind either.
    QTest::newRow("memo is no kind") << "memErrori"
                                     << "";
    QTest::newRow("date editor is no kind") << "edDataDa"
                                            << "";
}

void TestWindowTranslation::kindsOfOurWidgets()
{
    QFETCH(QString, objectName);
    QFETCH(QString, kind);
    QTemporaryDir dir;
    applySchema(dir.filePath(QStringLiteral("Glacelog.db")));
    Window win(dir.path());
    auto *w = win.w->findChild<QWidget *>(objectName);
    QVERIFY2(w, qPrintable(objectName));
    QCOMPARE(refdb::kindTypeNames(refdb::elementKind(w)).value(0), kind);
}

namespace {

// The widgets of a part of the window that translation leaves alone.
bool inside(QWidget *widget, const std::function<bool(QWidget *)> &holder)
{
    // The search starts at the parent, so a holder does not count as inside itself: a combo box is
    // left out, but the line edit within it is included.
    for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget())
        if (holder(p)) return true;
    return false;
}

// Each widget's displayed text and tool tip.
QMap<QWidget *, QString> textsOf(TFRM_Main &w, const PartOf &part)
{
    // The widgets themselves are the keys. Two maps are equal only if the same widgets exist with
    // the same texts, so a part that is rebuilt during the switch would fail the comparison as
    // well.
    QMap<QWidget *, QString> out;
    for (QWidget *c : w.findChildren<QWidget *>()) {
        if (!part(w, c)) continue;
        QString text;
        // Other kinds of widget add only their tool tip, after an empty text.
        if (auto *b = qobject_cast<QAbstractButton *>(c)) text = b->text();
        else if (auto *l = qobject_cast<QLabel *>(c)) text = l->text();
        out.insert(c, text + QStringLiteral(" | ") + c->toolTip());
    }
    return out;
}

} // namespace

void TestWindowTranslation::partsLeftAlone_data()
{
    // Each lambda is wrapped in PartOf because the value put into a row must have exactly the type
    // of its column.
    QTest::addColumn<PartOf>("part");
    QTest::addColumn<QStringList>("texts"); // texts of the part that the dictionary must not gain
    // These texts include ones that the test seeds with EN translations, so a navigator that was
    // translated would visibly change, for example from "+" to "ADD".
    QTest::newRow("record navigators") << PartOf([](TFRM_Main &, QWidget *c) {
        return inside(c, [](QWidget *p) { return qobject_cast<refdb::RecordNavigator *>(p) != nullptr; });
    }) << QStringList{"|<", ">|", "+", "Primo record", "Inserisci record", "Aggiorna dati", "\u2713"};
    // Takes the direct children of the tab bar only. They have no texts of their own to look for
    // in the dictionary, so the list is empty and the comparison before and after does the work.
    QTest::newRow("the tab bar's scroll buttons")
        << PartOf([](TFRM_Main &w, QWidget *c) { return c->parentWidget() == surface(w).PageControl1()->tabBar(); })
        << QStringList();
    // Qt builds these inner widgets itself. Their texts are often empty, and the seeded row that
    // turns the empty text into "EMPTY" would show up in them if they were translated.
    QTest::newRow("inner parts of Qt's widgets") << PartOf([](TFRM_Main &, QWidget *c) {
        return inside(c, [](QWidget *p) {
            return qobject_cast<QAbstractSpinBox *>(p) || qobject_cast<QComboBox *>(p) ||
                   qobject_cast<QAbstractItemView *>(p) || qobject_cast<QTabBar *>(p);
        });
    }) << QStringList();
}

void TestWindowTranslation::partsLeftAlone()
{
    QFETCH(PartOf, part);
    QFETCH(QStringList, texts);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Glacelog.db"));
    // English rows that would rewrite the navigator and every empty text.
    applySchema(db, {QStringLiteral("INSERT INTO traduzioni (Lingua, Italiano, Desc_Lingua) VALUES "
                                    "('EN', '+', 'ADD'), ('EN', 'Primo record', 'First record'), "
                                    "('EN', '|<', 'FIRST'), ('EN', '', 'EMPTY')")});
    Window win(dir.path());
    const QMap<QWidget *, QString> before = textsOf(*win.w, part);
    // A predicate that matches nothing would make the later comparison pass without testing
    // anything.
    QVERIFY(!before.isEmpty());
    win.pick(QStringLiteral("EN"));
    QCOMPARE(scope->prompts.errors(), QStringList());
    // The empty text is translated elsewhere.
    QCOMPARE(surface(*win.w).PageControl1()->tabToolTip(0), QStringLiteral("EMPTY"));
    // The check above shows that the switch did translate empty texts elsewhere, so equality here
    // means that this part was skipped and not that nothing happened.
    QCOMPARE(textsOf(*win.w, part), before);
    // Start-up added no dictionary rows for them.
    const QStringList it =
        query(surface(*win.w).SQLConnection(), QStringLiteral("SELECT Italiano FROM traduzioni WHERE Lingua = 'IT'"));
    // Start-up looks up what it translates in Italian, so a missing IT row shows that the text was
    // never looked up.
    for (const QString &t : texts) QVERIFY2(!it.contains(t), qPrintable(t));
}

// The expected texts come from Qt's own catalogues and not from the dictionary, which the test
// leaves without rows for them.
void TestWindowTranslation::qtDialogsFollowTheLanguageBox_data()
{
    QTest::addColumn<QStringList>("picked"); // in the language box, in turn
    QTest::addColumn<QString>("yes");        // a question box's Yes button afterwards
    QTest::addColumn<QString>("cancel");
    // No pick at all: start-up alone must have loaded the Italian texts.
    QTest::newRow("start-up, Italian") << QStringList() << "&Sì"
                                       << "Annulla";
    QTest::newRow("German") << QStringList{"DE"} << "&Ja"
                            << "Abbrechen";
    QTest::newRow("English") << QStringList{"EN"} << "&Yes"
                             << "Cancel";
    // The last pick counts, and nothing of the French texts may remain.
    QTest::newRow("French, then back to Italian") << QStringList{"FR", "IT"} << "&Sì"
                                                  << "Annulla";
    QTest::newRow("Spanish") << QStringList{"ES"} << "&Sí"
                             << "Cancelar";
}

void TestWindowTranslation::qtDialogsFollowTheLanguageBox()
{
    QFETCH(QStringList, picked);
    QFETCH(QString, yes);
    QFETCH(QString, cancel);
    QTemporaryDir dir;
    applySchema(dir.filePath(QStringLiteral("Glacelog.db")));
    Window win(dir.path());
    // With an empty list the loop does nothing and the state after start-up is what gets tested.
    for (const QString &l : picked) win.pick(l);
    QCOMPARE(scope->prompts.errors(), QStringList());
    // The buttons Qt gives its message boxes and dialogs.
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::Cancel);
    // The box is built after the last pick, so its buttons take their texts from the catalogue in
    // use at that time.
    QCOMPARE(box.button(QDialogButtonBox::Yes)->text(), yes);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), cancel);
}

// The tests show widgets, so they need the full application object that this macro creates.
QTEST_MAIN(TestWindowTranslation)
#include "test_window_translation.moc"
