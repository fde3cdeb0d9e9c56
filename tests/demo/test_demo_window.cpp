// The main window over the demo workspace, as a new user first sees it: the
// demo dictionary brings every text back after a trip through the other
// languages, and the header labels show their whole text in every language.
#include "DemoLogs.h"
#include "FMainTestSurface.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTableView>
#include <QtTest>

namespace {

// Every text the window translation writes, keyed by where it is shown.
QMap<QString, QString> windowTexts(TFRM_Main &w)
{
    QMap<QString, QString> out;
    out.insert(QStringLiteral("caption"), w.windowTitle());
    for (int i = 0; i < surface(w).PageControl1()->count(); ++i)
        out.insert(QStringLiteral("tab %1").arg(i),
                   surface(w).PageControl1()->tabText(i) + QLatin1Char('|') + surface(w).PageControl1()->tabToolTip(i));
    for (QWidget *c : w.findChildren<QWidget *>()) {
        const QString at =
            c->objectName().isEmpty() ? QString::asprintf("%p", static_cast<void *>(c)) : c->objectName();
        if (auto *b = qobject_cast<QAbstractButton *>(c)) out.insert(at, b->text() + QLatin1Char('|') + b->toolTip());
        else if (auto *l = qobject_cast<QLabel *>(c)) out.insert(at, l->text() + QLatin1Char('|') + l->toolTip());
        else if (auto *g = qobject_cast<QGroupBox *>(c)) out.insert(at, g->title() + QLatin1Char('|') + g->toolTip());
        else if (auto *v = qobject_cast<QTableView *>(c); v && v->model())
            for (int col = 0; col < v->model()->columnCount(); ++col)
                out.insert(at + QStringLiteral(" column %1").arg(col),
                           v->model()->headerData(col, Qt::Horizontal).toString());
    }
    const QStringList series = surface(w).pageGrafici()->seriesTitles();
    for (int i = 0; i < series.size(); ++i) out.insert(QStringLiteral("series %1").arg(i), series[i]);
    return out;
}

QString columnCaption(QTableView *grid, int column)
{
    return grid->model()->headerData(column, Qt::Horizontal).toString();
}

// The first place where `widget` (inside the header panel) does not show all of
// its text, or an empty text when it shows everything.
QString clipped(QWidget *widget, QWidget *panel)
{
    const QString name = widget->objectName();
    // A hidden widget counts as fully shown, so the window has to be visible or this check finds
    // nothing.
    if (!widget->isVisible()) return {};
    // A widget's geometry is relative to its own parent, so its corner is mapped to the panel
    // before the two rectangles are compared.
    const QRect inPanel(widget->mapTo(panel, QPoint(0, 0)), widget->size());
    if (!panel->rect().contains(inPanel)) return name + QStringLiteral(" lies outside the panel");
    // The widget must also lie inside its own parent, which may be clipped itself.
    if (QWidget *p = widget->parentWidget(); p && p != panel && !p->rect().contains(widget->geometry()))
        return name + QStringLiteral(" lies outside its box");
    const QFontMetrics fm(widget->font());
    if (auto *l = qobject_cast<QLabel *>(widget)) {
        // Measures the text as one line in the label's own font. The contents rectangle it is
        // compared with leaves out frame and margins.
        const int need = fm.horizontalAdvance(l->text());
        if (l->contentsRect().width() < need)
            return QStringLiteral("%1 \"%2\": %3 of %4 pixels")
                .arg(name, l->text())
                .arg(l->contentsRect().width())
                .arg(need);
    } else if (auto *g = qobject_cast<QGroupBox *>(widget)) {
        // Two average character widths are added to the title, so a title exactly as wide as its
        // box already counts as clipped.
        const int need = fm.horizontalAdvance(g->title()) + 2 * fm.averageCharWidth();
        if (g->width() < need)
            return QStringLiteral("%1 \"%2\": %3 of %4 pixels").arg(name, g->title()).arg(g->width()).arg(need);
    } else if (auto *b = qobject_cast<QAbstractButton *>(widget)) {
        const int need = fm.horizontalAdvance(b->text());
        if (b->contentsRect().width() < need)
            return QStringLiteral("%1 \"%2\": %3 of %4 pixels").arg(name, b->text()).arg(b->width()).arg(need);
    } else if (widget->sizeHint().width() > widget->width()) {
        // For other kinds of widget no text is measured, and the preferred width stands for the
        // space needed.
        return QStringLiteral("%1: %2 of %3 pixels").arg(name).arg(widget->width()).arg(widget->sizeHint().width());
    }
    return {};
}

} // namespace

class TestDemoWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        oldCwd = QDir::currentPath();
        gl::devicelog::createDemoWorkspace(work.path());
        QDir::setCurrent(work.path());
    }
    void cleanupTestCase() { QDir::setCurrent(oldCwd); }
    void init()
    {
        scope = std::make_unique<gl::test::PromptsScope>();
        w = std::make_unique<TFRM_Main>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        scope->prompts.answerFile(work.filePath(QStringLiteral("logs/logdb1.db")));
        surface(*w).dxCaricaLettureClick();
        QCOMPARE(surface(*w).pageDati()->lbProductCodeLetto->text(), QStringLiteral("GLX-2C-0715"));
        QCOMPARE(scope->prompts.errors(), QStringList());
    }
    void cleanup()
    {
        w.reset();
        scope.reset();
    }
    void dictionaryRoundTrip_data();
    void dictionaryRoundTrip();
    void headerLabelsFit_data();
    void headerLabelsFit();

private:
    void pick(const QString &lang)
    {
        surface(*w).pageDati()->cbLingua->setCurrentIndex(surface(*w).pageDati()->cbLingua->findData(lang));
        surface(*w).cbLinguaClick();
    }
    QTemporaryDir work;
    QString oldCwd;
    std::unique_ptr<gl::test::PromptsScope> scope;
    std::unique_ptr<TFRM_Main> w;
};

void TestDemoWindow::dictionaryRoundTrip_data()
{
    // Each list has to end with IT, because the result is compared with the Italian texts of the
    // start.
    QTest::addColumn<QStringList>("languages"); // picked in turn after start-up in Italian
    for (const char *l : {"EN", "ES", "DE", "FR"}) QTest::addRow("IT, %s, IT", l) << QStringList{l, "IT"};
    QTest::newRow("IT, EN, IT twice") << QStringList{"EN", "IT", "EN", "IT"};
    QTest::newRow("through every language") << QStringList{"EN", "DE", "FR", "ES", "EN", "IT"};
    // The second pick of English starts from texts that are already English, and the way back must
    // still work.
    QTest::newRow("English picked twice") << QStringList{"EN", "EN", "IT"};
}

void TestDemoWindow::dictionaryRoundTrip()
{
    QFETCH(QStringList, languages);
    const QMap<QString, QString> italian = windowTexts(*w);
    QCOMPARE(columnCaption(surface(*w).pageDati()->gridDatiElenco,
                           surface(*w).pageDati()->gridDatiDBTableView1->columnByField(u"Data")),
             QStringLiteral("Data"));
    for (const QString &l : languages) pick(l);
    QCOMPARE(scope->prompts.errors(), QStringList());
    // The date columns first: the exports carry their captions.
    QCOMPARE(columnCaption(surface(*w).pageDati()->gridDatiElenco,
                           surface(*w).pageDati()->gridDatiDBTableView1->columnByField(u"Data")),
             QStringLiteral("Data"));
    QCOMPARE(columnCaption(surface(*w).pageMinimoMassimo()->gridMinMax,
                           surface(*w).pageMinimoMassimo()->cxGridDBTableView6->columnByField(u"Data")),
             QStringLiteral("Data"));
    const QMap<QString, QString> back = windowTexts(*w);
    QStringList changed;
    for (auto it = italian.cbegin(); it != italian.cend(); ++it)
        if (back.value(it.key()) != it.value())
            changed << QStringLiteral("%1: \"%2\" became \"%3\"").arg(it.key(), it.value(), back.value(it.key()));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

void TestDemoWindow::headerLabelsFit_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("largest"); // the counters at the most a year of readings every 30 s can give
    for (const char *l : {"IT", "ES", "DE", "FR", "EN"}) {
        QTest::addRow("%s, demo logs", l) << QString::fromLatin1(l) << false;
        QTest::addRow("%s, a year's largest counters", l) << QString::fromLatin1(l) << true;
    }
}

void TestDemoWindow::headerLabelsFit()
{
    QFETCH(QString, language);
    QFETCH(bool, largest);
    if (largest) {
        // A year of readings every 30 s, every one of them counted.
        for (QLabel *l : {surface(*w).pageDati()->lbMinutiAperturaVanoA, surface(*w).pageDati()->lbMinutiAperturaVanoB})
            l->setText(QString::number(qint64(366) * 2880 * 30) + QStringLiteral(" sec"));
        for (QLabel *l : {surface(*w).pageDati()->lbTotaleBlackOUT, surface(*w).pageDati()->lbTotaleEventiA,
                          surface(*w).pageDati()->lbTotaleEventiB, surface(*w).pageDati()->lbTotaleEventiMONITOR})
            l->setText(QString::number(366 * 2880));
    }
    pick(language);
    QCOMPARE(scope->prompts.errors(), QStringList());
    // A change of text re-lays out one level per round of posted layout requests.
    for (int i = 0; i < 8; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The demo texts fit the default size; the largest counters may widen the window.
    if (largest) QVERIFY(w->width() >= 1165 && w->height() == 586);
    else QCOMPARE(w->size(), QSize(1165, 586));
    if (language == QLatin1String("EN"))
        QCOMPARE(surface(*w).pageDati()->gbAperturaPorte->title(), QStringLiteral("DOOR OPENINGS"));
    QStringList faults;
    if (!surface(*w).pageDati()->Panel1->isVisible() ||
        surface(*w).pageDati()->Panel1->width() > surface(*w).pageDati()->width())
        faults << QStringLiteral("the panel is cut");
    for (QWidget *c : surface(*w).pageDati()->Panel1->findChildren<QWidget *>())
        if (const QString f = clipped(c, surface(*w).pageDati()->Panel1); !f.isEmpty()) faults << f;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// Widgets need a full QApplication, which this main creates.
QTEST_MAIN(TestDemoWindow)
#include "test_demo_window.moc"
