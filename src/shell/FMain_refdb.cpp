// Reference database and its pages, the Test page, episode navigation.
#include "FMain.h"

#include "AlarmProfiles.h"
#include "DatiPage.h"
#include "TestPage.h"

#include "EpisodeKinds.h"
#include "EvidencePage.h"
#include "EpisodeSearch.h"
#include "Errors.h"
#include "GridFilterBar.h"
#include "EventDecoding.h"
#include "Prompts.h"
#include "OutsideText.h"
#include "RefGrid.h"
#include "ReferencePages.h"
#include "SiteList.h"
#include "RefSafety.h"
#include "ShownText.h"
#include "ViewsSuspended.h"
#include "WaitCursor.h"

#include <QLabel>
#include <QStatusBar>
#include <cstdio>
#include <QHBoxLayout>
#include <QTextCursor>
#include <QVBoxLayout>

void TFRM_Main::AproDatabase()
{
    SQLConnection.close();
    gl::refdb::setConnectionParams(SQLConnection, QString::fromLatin1(gl::refdb::kReferenceFile));
    // On every open, this one and those the statements make on their own.
    SQLConnection.setOpenCheck([this](gl::sql::Connection &c) {
        QStringList notes;
        gl::refdb::checkReferenceDb(c, notes);
        showReferenceNotes(notes);
    });
    // A failed open is reported and start-up goes on with the connection
    // closed; every later statement tries the open again on its own.
    try {
        SQLConnection.open();
    } catch (const std::exception &e) {
        gl::prompts().message(QStringLiteral("Error: ") + gl::errorText(e));
    }
}

void TFRM_Main::showReferenceNotes(const QStringList &notes)
{
    QStringList fresh;
    for (const QString &n : notes)
        if (!referenceNotesSaid.contains(n)) fresh << n;
    if (fresh.isEmpty()) return;
    referenceNotesSaid << fresh;
    for (const QString &n : fresh)
        std::fprintf(stderr, "glacelog: %s\n", gl::escapedForDisplay(n).toUtf8().constData());
    auto *panel = StatusBar ? StatusBar->findChild<QLabel *>(QStringLiteral("StatusPanel5")) : nullptr;
    if (!panel) return;
    gl::ui::setOutsideText(panel, QStringLiteral("\u26A0 ") + referenceNotesSaid.join(QStringLiteral("; ")),
                           panel->width() - panel->indent() - 4);
    panel->setStyleSheet(QStringLiteral("color: #b00000;"));
}

void TFRM_Main::buildPageTest()
{
    onClick(pageTest->btnTestErrore, &TFRM_Main::btnTestErroreClick);
    connect(pageTest->bntVisualizzoTuttiCampi, &QPushButton::clicked, this,
            [this] { gl::guarded([&] { VisualizzoTutteLeColonne(true); }); });
    connect(pageTest->btnNascondoCampiVanoB, &QPushButton::clicked, this,
            [this] { gl::guarded([&] { VisualizzaDatiVanoB(false); }); });
}

void TFRM_Main::buildPageDatabase()
{
    onClick(pageDatabase->btnAproTabellaErrori, &TFRM_Main::btnAproTabellaErroriClick);
    onClick(pageDatabase->btnAproTabellaTraduzioni, &TFRM_Main::btnAproTabellaTraduzioniClick);
    onClick(pageFTP->btnAproTabellaFTP, &TFRM_Main::btnAproTabellaFTPClick);
    onClick(pageDatabase->btnAproTabellaProfili, &TFRM_Main::btnAproTabellaProfiliClick);
    // Every write or delete of a profile, and the table's closing, reach the box of "Episodi".
    const auto reload = [this] { caricoProfiliAllarme(); };
    connect(&tbProfili, &QAbstractItemModel::dataChanged, this, reload);
    connect(&tbProfili, &QAbstractItemModel::rowsRemoved, this, reload);
    connect(&tbProfili, &gl::refdb::RefTableModel::activeChanged, this, reload);
}

void TFRM_Main::caricoProfiliAllarme()
{
    std::vector<gl::evidence::AlarmProfile> profiles;
    try {
        if (SQLConnection.isOpen()) profiles = gl::evidence::readAlarmProfiles(SQLConnection);
    } catch (const std::exception &) {
        // A file without a usable table offers the controller's limits alone;
        // opening the table on "Gestione Database" says what is wrong.
    }
    EvidenzaEpisodi->setAlarmProfiles(std::move(profiles));
}

void TFRM_Main::btnAproTabellaErroriClick() { gl::refdb::toggleRefGrid(pageDatabase->gridErrori, &tbErrori); }
void TFRM_Main::btnAproTabellaTraduzioniClick()
{
    gl::refdb::toggleRefGrid(pageDatabase->gridTraduzioni, &tbTraduzioni);
}
void TFRM_Main::btnAproTabellaFTPClick() { gl::refdb::toggleRefGrid(pageFTP->gridFTP, &tbFTP); }
void TFRM_Main::btnAproTabellaProfiliClick() { gl::refdb::toggleRefGrid(pageDatabase->gridProfili, &tbProfili); }

void TFRM_Main::CercoRecord(const QString &TipoRicerca, const QString &Direzione)
{
    // The reading reached may be one that a filter of the grid hides: the grid
    // would then focus nothing. The filters go, and the filter bar says why.
    const auto showReached = [this] {
        if (!pageDati->gridDatiDBTableView1->clearFiltersHidingCurrent()) return;
        if (auto *bar = pageDati->findChild<gl::views::GridFilterBar *>())
            bar->showNotice(QStringLiteral("Filtro tolto: la lettura raggiunta era nascosta dal filtro"));
    };
    try {
        cercoRecordSuspended(TipoRicerca, Direzione);
    } catch (...) {
        showReached();
        throw;
    }
    showReached();
}

void TFRM_Main::cercoRecordSuspended(const QString &TipoRicerca, const QString &Direzione)
{
    gl::WaitCursor busy;
    gl::ViewsSuspended suspended(*cdsLog); // resumed before the pointer is given back
    IDApertureA = IDApertureB = IDBlackOUT = IDEventiA = IDEventiB = IDEventiMonitor = 0;
    const gl::devicelog::EpisodeKindInfo &kind = gl::devicelog::episodeKind(TipoRicerca);
    const auto r = gl::devicelog::searchEpisode(*cdsLog, kind, Direzione == QLatin1String("A"));
    if (r.found) {
        using K = gl::devicelog::EpisodeKind;
        int32_t &field = kind.kind == K::Door       ? IDApertureA
                         : kind.kind == K::DoorB    ? IDApertureB
                         : kind.kind == K::Blackout ? IDBlackOUT
                         : kind.kind == K::EventsA  ? IDEventiA
                         : kind.kind == K::EventsB  ? IDEventiB
                                                    : IDEventiMonitor;
        field = r.id;
    }
    pageDati->memErrori->clear();
    memErroriRow = -1; // until it is written: a decoding error leaves it undescribed
    if (kind.codeChange && r.code > 0)
        pageDati->memErrori->appendPlainText(gl::events::memoEntry(
            gl::events::DecodificoErrore(qryCercaErrori, LinguaTarget, QString::fromLatin1(kind.family), r.code)));
    // The resume below moves nothing: the box already says what the arrows found.
    memErroriRow = cdsLog->currentRow();
}

void TFRM_Main::followReadingInMemErrori()
{
    connect(cdsLog, &gl::MemTable::cursorMoved, this, [this] { memErroriLettura(); });
}

void TFRM_Main::memErroriLettura()
{
    const int row = cdsLog->currentRow();
    if (row == memErroriRow) return;
    pageDati->memErrori->clear();
    memErroriRow = row;
    if (row < 0) return;
    // Each event field with a code gives one entry, headed by its kind as
    // "Episodi" names it, so that codes of two boards are told apart.
    using gl::evidence::EpisodeKind;
    for (const EpisodeKind k : {EpisodeKind::EventsA, EpisodeKind::EventsB, EpisodeKind::EventsMonitor}) {
        const int32_t code = cdsLog->intAt(row, cdsLog->fieldByName(gl::evidence::kindField(k)));
        if (code <= 0) continue;
        QString text;
        try {
            text = gl::events::DecodificoErrore(qryCercaErrori, LinguaTarget, gl::evidence::eventFamily(k), code);
        } catch (const std::exception &) {
            // Without a usable reference database a move shows the code alone;
            // the arrows report the fault when they decode.
        }
        pageDati->memErrori->appendPlainText(gl::events::memoEntry(traduciTesto(gl::evidence::kindLabel(k)) +
                                                                   QStringLiteral(" (%1)\r\n").arg(code) + text));
    }
    pageDati->memErrori->moveCursor(QTextCursor::Start); // the first entry in sight, not the last
}

void TFRM_Main::svuotoMemErrori()
{
    pageDati->memErrori->clear();
    memErroriRow = cdsLog->currentRow();
}

void TFRM_Main::btnTestErroreClick()
{
    pageTest->memErroriTEST->clear();
    const int32_t code = gl::events::parseEventCode(pageTest->edErrore->text());
    pageTest->edRisultato->setText(gl::events::IntToBin(uint32_t(code)));
    pageTest->memErroriTEST->appendPlainText(gl::events::memoEntry(
        gl::events::DecodificoErrore(qryCercaErrori, LinguaTarget, pageTest->edTipoErrore->text(), code)));
}
