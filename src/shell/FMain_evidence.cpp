// The page "Episodi": the window gives it the log, the range of the chart's
// date editors and the decoding of event codes, and follows its double click.
#include "FMain.h"

#include "DatiPage.h"

#include "Cabinet.h"
#include "ChartPage.h"
#include "ChartPlot.h"
#include "EpisodeNoteColumns.h"
#include "EpisodeNotes.h"
#include "EpisodeTotals.h"
#include "EventDecoding.h"
#include "EvidencePage.h"
#include "GridView.h"
#include "Prompts.h"

#include <QSpinBox>
#include <QVBoxLayout>

void TFRM_Main::buildPageEpisodi()
{
    auto *v = new QVBoxLayout(pageEpisodi);
    v->setContentsMargins(0, 0, 0, 0);
    EvidenzaEpisodi = new gl::evidence::EvidencePage(*cdsLog, pageEpisodi);
    v->addWidget(EvidenzaEpisodi);
    EvidenzaEpisodi->setMessageLookup(
        [this](const QString &family, int32_t code) { return messaggiEvento(family, code); });
    EvidenzaEpisodi->setTranslation([this](const QString &italiano) { return traduciTesto(italiano); });
    // A year of readings with a profile's bands takes a while: not on the window's thread.
    EvidenzaEpisodi->setWorkRunner([this](const gl::Work &work) { return workApart(work); });
    // The cabinet keeps the range and the delay too: the report reads them there.
    const auto range = [this] {
        EvidenzaEpisodi->setRange(pageGrafici->edDataDa->date(), pageGrafici->edDataA->date());
        cabinet->setRange(pageGrafici->edDataDa->date(), pageGrafici->edDataA->date());
    };
    connect(pageGrafici->edDataDa, &QDateEdit::dateChanged, this, range);
    connect(pageGrafici->edDataA, &QDateEdit::dateChanged, this, range);
    range();
    const auto delay = [this] { cabinet->setDelayS(int64_t(EvidenzaEpisodi->edRitardoAllarme->value()) * 60); };
    connect(EvidenzaEpisodi->edRitardoAllarme, &QSpinBox::valueChanged, this, delay);
    delay();
    // The report judges by the profile chosen here, as the page does.
    connect(EvidenzaEpisodi, &gl::evidence::EvidencePage::profileChanged, this, [this] {
        gl::guarded([&] {
            gl::evidence::EvidenceOptions o = cabinet->evidenceOptions();
            if (const gl::evidence::AlarmProfile *p = EvidenzaEpisodi->chosenProfile())
                gl::evidence::applyAlarmProfile(o, *p);
            else gl::evidence::clearAlarmProfile(o);
            cabinet->setEvidenceOptions(o);
        });
    });
    // Notes live in the reference database, under the cabinet's product code (its folder's name without one).
    EvidenzaEpisodi->setNotes(&SQLConnection,
                              [this] { return gl::record::productKey(cabinet->productCode(), cabinet->folder()); });
    // The chart's read-out over an excursion says what was noted about it.
    pageGrafici->chartPlot->setReadoutExtra([this](int row) -> QStringList {
        if (row < 0 || row >= cdsGrafico->recordCount()) return {};
        const double t = cdsGrafico->floatAt(cdsGrafico->rowAt(row), cdsGrafico->fieldByName(u"Data"));
        const gl::record::Note *n = gl::record::excursionNoteAt(EvidenzaEpisodi->evidence(), EvidenzaEpisodi->notes(),
                                                                EvidenzaEpisodi->notesProduct(), t);
        if (!n) return {};
        return {traduciTesto(QStringLiteral("Nota")) + QStringLiteral(": ") +
                gl::record::noteSummary(*n, [this](const QString &it) { return traduciTesto(it); })};
    });
    connect(EvidenzaEpisodi, &gl::evidence::EvidencePage::refreshed, this, &TFRM_Main::contatoriToolTip);
    connect(EvidenzaEpisodi, &gl::evidence::EvidencePage::episodeActivated, this,
            [this](const gl::evidence::Episode &e) { gl::guarded([&] { gridEpisodiDblClick(e); }); });
}

QStringList TFRM_Main::messaggiEvento(const QString &family, int32_t code)
{
    // Without a usable reference database the episodes show no messages; the
    // arrows report that fault when they decode.
    try {
        return gl::events::eventMessageList(qryCercaErrori, LinguaTarget, family, code);
    } catch (const std::exception &) {
        return {};
    }
}

void TFRM_Main::gridEpisodiDblClick(const gl::evidence::Episode &episode)
{
    // "Grafici" then shows the episode with a margin; "Dati" its first reading.
    if (episode.firstPos >= 0 && episode.firstPos < cdsLog->recordCount())
        pageGrafici->chartEpisode(episode.start, episode.end, episode.firstPos);
    PageControl1->setCurrentWidget(pageDati);
}

void TFRM_Main::contatoriToolTip()
{
    using K = gl::evidence::EpisodeKind;
    const std::pair<QLabel *, K> counters[] = {
        {pageDati->lbMinutiAperturaVanoA, K::DoorA}, {pageDati->lbMinutiAperturaVanoB, K::DoorB},
        {pageDati->lbTotaleBlackOUT, K::Blackout},   {pageDati->lbTotaleEventiA, K::EventsA},
        {pageDati->lbTotaleEventiB, K::EventsB},     {pageDati->lbTotaleEventiMONITOR, K::EventsMonitor}};
    const gl::evidence::Evidence &e = EvidenzaEpisodi->evidence();
    for (const auto &[label, kind] : counters)
        // Before any import the counters read "..." and say nothing more.
        label->setToolTip(cdsLog->recordCount() == 0
                              ? QString()
                              : gl::evidence::counterToolTip(kind, gl::evidence::episodeTotal(e, kind),
                                                             [this](const QString &t) { return traduciTesto(t); }));
}
