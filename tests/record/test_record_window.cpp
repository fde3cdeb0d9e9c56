// Notes and the register in the main window over the demo workspace, worked
// as a user works them: "Annota..." (button and context menu) on an episode
// of "Episodi", the dialog filled in and saved, the column "Nota", the name
// remembered, a withdrawal, the XLSX of the page with the notes' columns,
// and "Rapporto PDF" asking the reviewer, printing the notes and entering
// the report in the register.
#include "DemoLogs.h"
#include "../evidence/EpisodeGridSupport.h"
#include "EpisodeKinds.h"
#include "ChartPlot.h"
#include "EvidencePage.h"
#include "FMainTestSurface.h"
#include "GridView.h"
#include "NoteDialog.h"
#include "ReportTestSupport.h"
#include "ScriptedDialog.h"
#include "TestSupport.h"
#include "XlsxTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <qcustomplot.h>

using namespace gl;
using namespace gl::evidence;

namespace {

using test::rowOfKind;
using test::shown;

// Fills the note dialog as a user types it and presses "Salva".
ScriptedPrompts::DialogAnswer fillNote(const QString &cause, const QString &action, const QString &decision,
                                       const QString &by, QStringList *seen = nullptr)
{
    return test::actOnDialog<record::NoteDialog>([=](record::NoteDialog *d) {
        if (seen) *seen = {d->edCausa->toPlainText(), d->edAutore->text(), d->lbEpisodio->text()};
        if (!cause.isNull()) {
            d->edCausa->clear();
            QTest::keyClicks(d->edCausa, cause);
        }
        if (!action.isNull()) {
            d->edAzione->clear();
            QTest::keyClicks(d->edAzione, action);
        }
        if (!decision.isNull()) d->cbDecisione->setCurrentIndex(d->cbDecisione->findText(decision));
        if (!by.isNull()) {
            d->edAutore->clear();
            QTest::keyClicks(d->edAutore, by);
        }
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
}

} // namespace

class TestRecordWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void annotateFromTheButton();
    void annotateFromTheContextMenuAndWithdraw();
    void nameIsRequired();
    void exportCarriesTheNotes();
    void chartReadoutShowsTheNote();
    void reportAsksTheReviewerAndIsRegistered();

private:
    EvidencePage &page() { return *surface(*w_).EvidenzaEpisodi(); }
    void selectKind(EpisodeKind k)
    {
        const int row = rowOfKind(*page().cxGridEpisodiView, k);
        QVERIFY(row >= 0);
        page().gridEpisodi->setCurrentIndex(page().cxGridEpisodiView->index(row, 0));
    }
    QStringList notesRows()
    {
        // The table is made with the first note.
        if (test::queryRows(surface(*w_).SQLConnection(),
                            QStringLiteral("select name from sqlite_master where name = 'episode_notes'"))
                .isEmpty())
            return {};
        return test::queryRows(surface(*w_).SQLConnection(),
                               QStringLiteral("select id, kind, cause, action, decision, author, supersedes, "
                                              "withdrawn from episode_notes order by id"));
    }
    QTemporaryDir work_, config_;
    std::unique_ptr<test::PromptsScope> scope_;
    std::unique_ptr<TFRM_Main> w_;
};

void TestRecordWindow::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit()); // the remembered name lands here
    devicelog::createDemoWorkspace(work_.path());
    QDir::setCurrent(work_.path());
}

void TestRecordWindow::init()
{
    // Each case starts from the demo's reference database without notes and no name remembered.
    QDir(config_.path()).removeRecursively();
    QDir().mkpath(config_.path());
    QFile::remove(work_.filePath(QStringLiteral("Glacelog.db")));
    test::createReferenceDb(work_.filePath(QStringLiteral("Glacelog.db")));
    scope_ = std::make_unique<test::PromptsScope>();
    w_ = std::make_unique<TFRM_Main>();
    w_->resize(1165, 700);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    scope_->prompts.answerFile(work_.filePath(QStringLiteral("logs/logdb1.db")));
    surface(*w_).dxCaricaLetture()->click();
    QVERIFY(scope_->prompts.errors().isEmpty());
    QCoreApplication::processEvents();
    surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageEpisodi());
    scope_->prompts.clear();
}

void TestRecordWindow::cleanup()
{
    w_.reset();
    scope_.reset();
}

void TestRecordWindow::annotateFromTheButton()
{
    QVERIFY(page().btnAnnota->isEnabled());
    selectKind(EpisodeKind::HighA);
    QStringList seen;
    scope_->prompts.answerDialog(
        fillNote("Blackout, compressor off", "Product checked", "scartato", "Mario Rossi", &seen));
    QTest::mouseClick(page().btnAnnota, Qt::LeftButton);
    QVERIFY2(scope_->prompts.errors().isEmpty(), qPrintable(scope_->prompts.errors().join("; ")));
    QCOMPARE(scope_->prompts.dialogs(), QStringList{"FRM_Nota"});
    // A first note: the excursion's context proposed as its cause, no name remembered yet.
    QVERIFY2(seen.value(0).startsWith("Blackout 02:10 (0:45:00)"), qPrintable(seen.value(0)));
    QCOMPARE(seen.value(1), QString());
    QVERIFY2(seen.value(2).contains("GLX-2C-0715") && seen.value(2).contains(kindLabel(EpisodeKind::HighA)),
             qPrintable(seen.value(2)));
    QCOMPARE(notesRows(), QStringList{"1|high_A|Blackout, compressor off|Product checked|discarded|Mario Rossi|0|0"});

    const views::GridModel &m = *page().cxGridEpisodiView;
    const int row = rowOfKind(m, EpisodeKind::HighA);
    QVERIFY2(shown(m, row, "Nota")
                 .startsWith("Causa: Blackout, compressor off; Azione: Product checked; "
                             "Decisione: scartato; Mario Rossi, "),
             qPrintable(shown(m, row, "Nota")));
    QCOMPARE(shown(m, row, "Decisione"), QString("scartato"));
    QCOMPARE(shown(m, row, "Annotato_da"), QString("Mario Rossi"));
    QVERIFY(shown(m, rowOfKind(m, EpisodeKind::Blackout), "Nota").isEmpty());

    // The note stays after the page is computed again (another delay), and after another load.
    page().edRitardoAllarme->setValue(1);
    page().refreshNow();
    QVERIFY(shown(m, rowOfKind(m, EpisodeKind::HighA), "Nota").contains("Mario Rossi"));
}

void TestRecordWindow::annotateFromTheContextMenuAndWithdraw()
{
    selectKind(EpisodeKind::Blackout);
    scope_->prompts.answerDialog(fillNote("Mains cut", "", "in attesa", "Anna Bianchi"));
    QTest::mouseClick(page().btnAnnota, Qt::LeftButton);
    QCOMPARE(notesRows().size(), 1);

    // The right click on the row: the menu's "Annota..." opens the dialog on that episode, started from its note.
    const views::GridModel &m = *page().cxGridEpisodiView;
    selectKind(EpisodeKind::HighA); // another row is current; the right click selects the blackout
    const int row = rowOfKind(m, EpisodeKind::Blackout);
    const QRect cell = page().gridEpisodi->visualRect(m.index(row, 0));
    QStringList seen;
    scope_->prompts.answerDialog(test::actOnDialog<record::NoteDialog>([&](record::NoteDialog *d) {
        seen = {d->edCausa->toPlainText(), d->edAutore->text(), d->cbDecisione->currentText()};
        QVERIFY(d->chRitira);
        d->chRitira->setChecked(true);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    }));
    bool menuShown = false;
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) return;
        menuShown = true;
        QAction *a = menu->findChild<QAction *>(QStringLiteral("actAnnota"));
        QVERIFY(a);
        QCOMPARE(a->text(), QString("Annota..."));
        menu->close();
        a->trigger();
    });
    QContextMenuEvent ev(QContextMenuEvent::Mouse, cell.center(),
                         page().gridEpisodi->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(page().gridEpisodi->viewport(), &ev);
    QVERIFY(menuShown);
    QCOMPARE(seen, (QStringList{"Mains cut", "Anna Bianchi", "in attesa"}));
    const QStringList rows = notesRows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1], QString("2|blackout|Mains cut||pending|Anna Bianchi|1|1"));
    QVERIFY(shown(m, rowOfKind(m, EpisodeKind::Blackout), "Nota").isEmpty());
}

void TestRecordWindow::nameIsRequired()
{
    selectKind(EpisodeKind::HighA);
    bool stayedOpen = false;
    scope_->prompts.answerDialog(test::actOnDialog<record::NoteDialog>([&](record::NoteDialog *d) {
        QTest::keyClicks(d->edCausa, "Door left open");
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        stayedOpen = d->isVisible();
    }));
    QTest::mouseClick(page().btnAnnota, Qt::LeftButton);
    QVERIFY(stayedOpen);
    QVERIFY(notesRows().isEmpty());
    // The name typed once is proposed the next time.
    scope_->prompts.answerDialog(fillNote("Door left open", {}, {}, "Mario Rossi"));
    QTest::mouseClick(page().btnAnnota, Qt::LeftButton);
    QStringList seen;
    selectKind(EpisodeKind::Blackout);
    scope_->prompts.answerDialog(fillNote("Mains cut", {}, {}, {}, &seen));
    QTest::mouseClick(page().btnAnnota, Qt::LeftButton);
    QCOMPARE(seen.value(1), QString("Mario Rossi"));
    QCOMPARE(notesRows().size(), 2);
    QVERIFY(notesRows()[1].endsWith("|Mario Rossi|0|0"));
}

void TestRecordWindow::exportCarriesTheNotes()
{
    selectKind(EpisodeKind::HighA);
    scope_->prompts.answerDialog(fillNote("Door left open", "Closed it", "rilasciato", "Mario Rossi"));
    QTest::mouseClick(page().btnAnnota, Qt::LeftButton);
    const QString path = work_.filePath(QStringLiteral("episodi.xlsx"));
    QFile::remove(path);
    scope_->prompts.answerFile(path);
    surface(*w_).dxBarExportExcel()->click();
    QVERIFY(scope_->prompts.errors().isEmpty());
    const auto sheets = test::readXlsx(path);
    QVERIFY(!sheets.isEmpty());
    const QStringList header = sheets[0].header();
    for (const char *c : {"Nota", "Causa", "Azione", "Decisione", "Annotato da", "Annotato il"})
        QVERIFY2(header.contains(QLatin1String(c)), qPrintable(header.join(", ")));
    const int cause = int(header.indexOf("Causa")), decision = int(header.indexOf("Decisione")),
              kind = int(header.indexOf("Tipo"));
    int noted = 0;
    for (qsizetype r = 1; r < sheets[0].rows.size(); ++r) {
        const QJsonArray cells = sheets[0].rows[r].toArray();
        if (cells[kind].toObject()["v"].toString() != kindLabel(EpisodeKind::HighA)) continue;
        QCOMPARE(cells[cause].toObject()["v"].toString(), QString("Door left open"));
        QCOMPARE(cells[decision].toObject()["v"].toString(), QString("rilasciato"));
        ++noted;
    }
    QCOMPARE(noted, 1);
}

void TestRecordWindow::chartReadoutShowsTheNote()
{
    selectKind(EpisodeKind::HighA);
    scope_->prompts.answerDialog(fillNote("Door left open", "Closed it", "rilasciato", "Mario Rossi"));
    QTest::mouseClick(page().btnAnnota, Qt::LeftButton);
    // The excursion on the chart (the double click shows it there), the pointer over its middle, then before it.
    const Episode high = *page().selectedEpisode();
    emit page().episodeActivated(high);
    surface(*w_).PageControl1()->setCurrentWidget(surface(*w_).pageGrafici());
    chart::ChartPlot &plot = *surface(*w_).pageGrafici()->chartPlot;
    const MemTable &chartTable = *surface(*w_).cdsGrafico();
    const auto readoutAt = [&](double when) {
        int row = 0;
        const int fData = chartTable.fieldByName(u"Data");
        while (row + 1 < chartTable.recordCount() && chartTable.floatAt(chartTable.rowAt(row), fData) < when) ++row;
        const QRect area = plot.plot()->axisRect()->rect();
        plot.showReadoutAt(QPointF(plot.plot()->xAxis->coordToPixel(row), area.center().y()));
        return plot.readoutText();
    };
    const QString over = readoutAt((high.start + high.end) / 2);
    QVERIFY2(over.contains("Nota: Causa: Door left open; Azione: Closed it; Decisione: rilasciato; Mario Rossi, "),
             qPrintable(over));
    const QString before = readoutAt(high.start - 600 / 86400.0);
    QVERIFY2(!before.isEmpty() && !before.contains("Nota"), qPrintable(before));
}

void TestRecordWindow::reportAsksTheReviewerAndIsRegistered()
{
    selectKind(EpisodeKind::HighA);
    scope_->prompts.answerDialog(fillNote("Door left open", "Closed it", "rilasciato", "Mario Rossi"));
    QTest::mouseClick(page().btnAnnota, Qt::LeftButton);
    const QString pdf = work_.filePath(QStringLiteral("rapporto.pdf"));
    QFile::remove(pdf);
    scope_->prompts.answerFile(pdf);
    scope_->prompts.answerText(QStringLiteral("Dr. Anna Bianchi"));
    surface(*w_).dxBarRapportoPDF()->click();
    QVERIFY2(scope_->prompts.errors().isEmpty(), qPrintable(scope_->prompts.errors().join("; ")));
    const auto asked = scope_->prompts.askedOf(ScriptedPrompts::Kind::InputText);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].text, QString("Verificato da"));
    const QString text = test::readPdf(pdf).text;
    QVERIFY(text.contains("Causa: Door left open"));
    QVERIFY(text.contains("Decisione: rilasciato"));
    QVERIFY(text.contains("Allarmi senza nota: 0"));
    QVERIFY(text.mid(text.indexOf("Verifica\n")).contains("Dr. Anna Bianchi"));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QStringList reg = test::queryRows(
        surface(*w_).SQLConnection(), QStringLiteral("select id, file, size, sha256, reviewer from report_register"));
    QCOMPARE(reg, QStringList{QStringLiteral("1|rapporto.pdf|%1|%2|Dr. Anna Bianchi")
                                  .arg(bytes.size())
                                  .arg(QString::fromLatin1(
                                      QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()))});
    QVERIFY(bytes.contains("<glacelog:RegisterId>1</glacelog:RegisterId>"));
}

QTEST_MAIN(TestRecordWindow)
#include "test_record_window.moc"
