// Whole-window translation and the language box, against a real reference database.
#include "FMain.h"
#include "Sqlite.h"
#include "TestSupport.h"
#include "WindowTranslation.h"
#include "Errors.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace gl;

namespace {

void applySchema(const QString &path, const QStringList &extraSql = {})
{
    sql::Connection c;
    c.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + path);
    QFile schema(test::sourceDir() + QStringLiteral("/schema/Glacelog.sql"));
    QVERIFY(schema.open(QIODevice::ReadOnly));
    c.exec(QString::fromUtf8(schema.readAll()));
    for (const QString &s : extraSql) c.exec(s);
}

// Rows of a query, cells joined by "|". The window holds its reference
// database exclusively once it has written, so a running window is asked
// through its own connection.
QStringList query(sql::Connection &c, const QString &sqlText)
{
    c.ensureOpen();
    sql::Prepared st(c.handle(), sqlText);
    QStringList out;
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(st.get()); ++i)
            cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), i)));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList query(const QString &path, const QString &sqlText)
{
    sql::Connection c(QString(), sql::Connection::Mode::ReadOnly);
    c.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + path);
    return query(c, sqlText);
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
        w->cbLingua->setCurrentIndex(w->cbLingua->findData(lang));
        w->cbLinguaClick();
    }
    std::unique_ptr<TFRM_Main> w;
};

} // namespace

class TestWindowTranslation : public QObject {
    Q_OBJECT
private slots:
    void init() { scope = std::make_unique<test::PromptsScope>(); }
    void cleanup()
    {
        scope.reset();
        QDir::setCurrent(QDir::tempPath());
    }
    void emptyDictionaryFillsOnceAndKeepsItalian();
    void roundTripItalianEnglishItalian();
    void readOnlyDictionaryStillSwitches();
    void lookUpErrorEndsTheRunButTheWindowOpens();
    void kindsOfOurWidgets_data();
    void kindsOfOurWidgets();

private:
    std::unique_ptr<test::PromptsScope> scope;
};

void TestWindowTranslation::emptyDictionaryFillsOnceAndKeepsItalian()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Glacelog.db"));
    applySchema(db);
    {
        Window win(dir.path());
        QCOMPARE(scope->prompts.errors(), QStringList());
        QCOMPARE(win.w->windowTitle(), QStringLiteral("Glacelog 6.1"));
        QCOMPARE(win.w->PageControl1->tabText(0), QStringLiteral("Dati"));
        QCOMPARE(win.w->dxCaricaLetture->text(), QStringLiteral("Carica Letture"));
        QCOMPARE(win.w->LinguaAttuale, QStringLiteral("IT"));
        QCOMPARE(win.w->LinguaTarget, QStringLiteral("IT"));
    }
    // One "IT" row per distinct text, each its own translation.
    QCOMPARE(query(db, QStringLiteral("SELECT Lingua, Italiano, count(*) FROM traduzioni GROUP BY Lingua, Italiano "
                                      "HAVING count(*) > 1")),
             QStringList());
    QCOMPARE(query(db, QStringLiteral("SELECT count(*) FROM traduzioni WHERE Lingua <> 'IT' OR Italiano <> Desc_Lingua")),
             QStringList{QStringLiteral("0")});
    const QStringList texts = query(db, QStringLiteral("SELECT Italiano FROM traduzioni"));
    for (const char *t : {"Glacelog 6.1", "Dati", "Grafici", "Minimo / Massimo", "Carica Letture", "APERTURE PORTE",
                          "VANO A", "...", "Main", ""})
        QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
    // The language box, the status bar and memos are not translated ("Italiano"
    // itself is a column caption of the dictionary's own grid, so only "English" tells).
    for (const char *t : {"English", "Deutsche"}) QVERIFY2(!texts.contains(QString::fromUtf8(t)), t);
}

void TestWindowTranslation::roundTripItalianEnglishItalian()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Glacelog.db"));
    applySchema(db, {QStringLiteral("INSERT INTO traduzioni (Lingua, Italiano, Desc_Lingua) VALUES "
                                    "('EN', 'Dati', 'Data'), ('EN', 'Carica Letture', 'Load readings'), "
                                    "('EN', 'APERTURE PORTE', 'DOOR OPENINGS'), ('EN', 'HightTempLim', 'High limit')")});
    Window win(dir.path());
    win.pick(QStringLiteral("EN"));
    QCOMPARE(scope->prompts.errors(), QStringList());
    QCOMPARE(win.w->LinguaAttuale, QStringLiteral("IT"));
    QCOMPARE(win.w->LinguaTarget, QStringLiteral("EN"));
    QCOMPARE(win.w->PageControl1->tabText(0), QStringLiteral("Data"));
    QCOMPARE(win.w->dxCaricaLetture->text(), QStringLiteral("Load readings"));
    QCOMPARE(win.w->dxCaricaLetture->toolTip(), QStringLiteral("Load readings"));
    QCOMPARE(win.w->gbAperturaPorte->title(), QStringLiteral("DOOR OPENINGS"));
    QCOMPARE(win.w->PageControl1->tabText(1), QStringLiteral("Grafici")); // no EN row yet: stays Italian
    QCOMPARE(win.w->chartSeriesTitles().value(10), QStringLiteral("High limit"));
    // The EN rows the window lacked were added, holding the Italian text.
    QCOMPARE(query(win.w->SQLConnection,
                   QStringLiteral("SELECT Desc_Lingua FROM traduzioni WHERE Lingua = 'EN' AND Italiano = 'Grafici'")),
             QStringList{QStringLiteral("Grafici")});

    win.pick(QStringLiteral("IT"));
    QCOMPARE(win.w->LinguaAttuale, QStringLiteral("EN"));
    QCOMPARE(win.w->LinguaTarget, QStringLiteral("IT"));
    QCOMPARE(win.w->PageControl1->tabText(0), QStringLiteral("Dati"));
    QCOMPARE(win.w->dxCaricaLetture->text(), QStringLiteral("Carica Letture"));
    QCOMPARE(win.w->gbAperturaPorte->title(), QStringLiteral("APERTURE PORTE"));
    QCOMPARE(win.w->chartSeriesTitles().value(10), QStringLiteral("HightTempLim"));
    QCOMPARE(scope->prompts.errors(), QStringList());
}

void TestWindowTranslation::readOnlyDictionaryStillSwitches()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Glacelog.db"));
    applySchema(db, {QStringLiteral("INSERT INTO traduzioni (Lingua, Italiano, Desc_Lingua) VALUES ('EN', 'Dati', 'Data')"),
                     QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON traduzioni "
                                    "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END")});
    QVERIFY(QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QByteArray before = test::fileHash(db);
    {
        Window win(dir.path());
        win.pick(QStringLiteral("EN"));
        QCOMPARE(win.w->PageControl1->tabText(0), QStringLiteral("Data"));
        win.pick(QStringLiteral("IT"));
        QCOMPARE(win.w->PageControl1->tabText(0), QStringLiteral("Dati"));
        QCOMPARE(scope->prompts.errors(), QStringList());
    }
    QCOMPARE(test::fileHash(db), before);
}

void TestWindowTranslation::lookUpErrorEndsTheRunButTheWindowOpens()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Glacelog.db"));
    applySchema(db, {QStringLiteral("DROP TABLE traduzioni")});
    Window win(dir.path());
    QVERIFY(win.w->isVisible());
    // Creation and show each report the failing look-up once.
    QCOMPARE(scope->prompts.errors().size(), 2);
    QVERIFY(scope->prompts.errors().first().contains(QStringLiteral("traduzioni")));
    scope->prompts.clear();
    // The handler's error reaches the caller (the box's signal reports it).
    QVERIFY_THROWS_EXCEPTION(UserError, win.pick(QStringLiteral("EN")));
    QCOMPARE(win.w->LinguaTarget, QStringLiteral("EN"));
    QCOMPARE(win.w->PageControl1->tabText(0), QStringLiteral("Dati"));
}

void TestWindowTranslation::kindsOfOurWidgets_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("kind");
    QTest::newRow("label") << "lbTotaleBlackOUT" << "tlabel";
    QTest::newRow("push button") << "btnBlackOUT_I" << "tbutton";
    QTest::newRow("group box") << "gbBlackout" << "tgroupbox";
    QTest::newRow("page") << "pageGrafici" << "ttabsheet";
    QTest::newRow("ribbon command") << "dxCaricaLetture" << "tdxbarbutton";
    QTest::newRow("ribbon tab") << "ribMain" << "tdxribbontab";
    QTest::newRow("toolbar") << "bmMain" << "tdxbar";
    QTest::newRow("header panel") << "Panel1" << "tpanel";
    QTest::newRow("readings grid") << "gridDatiElenco" << "tcxgriddbtableview";
    QTest::newRow("chart") << "Grafico" << "tdbchart";
    QTest::newRow("language box is no kind") << "cbLingua" << "";
    QTest::newRow("memo is no kind") << "memErrori" << "";
    QTest::newRow("date editor is no kind") << "edDataDa" << "";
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
    QCOMPARE(refdb::elementKind(w), kind);
}

QTEST_MAIN(TestWindowTranslation)
#include "test_window_translation.moc"
