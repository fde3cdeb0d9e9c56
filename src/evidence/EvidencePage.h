#pragma once
// The page "Episodi": the evidence of the readings loaded, for the range of
// the chart's two date editors. A summary strip (statistics per sensor and
// the data gaps), then the grid of episodes with its sort, filters and
// export, a kind filter and the alarm delay in minutes. Double click on an
// episode says which one; the window moves the readings grid there.
//
// The page reads cdsLog but never moves its cursor. A refresh asked for
// several times before control returns to the event loop (an import sets
// both date editors) is computed once.
#include "Work.h"
#include "AlarmProfiles.h"
#include "EpisodeNotes.h"
#include "Evidence.h"
#include "EvidenceTables.h"
#include "ExcursionContext.h"
#include "GridModel.h"
#include "XlsxExport.h"

#include <QDate>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace gl::views {
class GridView;
}

namespace gl::evidence {

class EvidencePage : public QWidget {
    Q_OBJECT
public:
    EvidencePage(const MemTable &cdsLog, QWidget *parent = nullptr);
    ~EvidencePage() override;

    // How the messages of event codes are decoded (in the language shown).
    void setMessageLookup(MessageLookup lookup);
    // How the grid's words (kinds, "sì", "in corso") reach the language shown.
    void setTranslation(Translate translate);
    // How the evidence is computed: the window runs that on a worker thread
    // with a bar and "Annulla"; by default it runs here.
    void setWorkRunner(WorkRunner run) { run_ = std::move(run); }
    void setRange(const QDate &from, const QDate &to);

    void requestRefresh();  // recompute once control is back in the event loop
    void refreshNow();      // recompute from cdsLog now (also runs a pending request)
    void redecode();        // the messages and words again, after a change of language
    void applyDelay();      // the delay box changed: alarm flags and totals only
    void applyKindFilter(); // the kind box changed: the episodes shown

    // The alarm profiles the profile box offers after "Limiti del
    // controllore". The profile chosen stays chosen (by its ID) while it is
    // among them; when its rules changed, or it is gone, the evidence follows.
    void setAlarmProfiles(std::vector<AlarmProfile> profiles);
    // The profile box changed: the evidence under the profile's rules. A
    // profile that cannot be used is refused (the box goes back to the
    // controller's limits) and the reason thrown.
    void applyProfile();
    // The profile chosen; nullptr for the controller's limits.
    const AlarmProfile *chosenProfile() const;

    const Evidence &evidence() const { return evidence_; }
    // What happened around each excursion (its changes: evidence().changes).
    const ExcursionContext &context() const { return context_; }
    bool refreshPending() const { return pending_; } // evidence() is of the readings before the last change
    // What "Export Excel" writes from this page: the episode grid as shown
    // (named after the file), the summary strip ("Statistiche") and the gaps ("Buchi").
    std::vector<views::XlsxSheet> exportSheets() const;

    // The episode a storage row of cdsEpisodi shows; nullptr when none.
    const Episode *episodeAtRow(int row) const;
    // The episode of the grid's current row; nullptr when none.
    const Episode *selectedEpisode() const;

    // Where the notes are kept (the reference database's connection) and
    // under which product the cabinet's are (record::productKey); without a
    // connection the page shows no notes and "Annota..." is disabled.
    void setNotes(sql::Connection *db, std::function<QString()> product);
    // The cause "Annota..." proposes for an episode without a note (what
    // happened around it); nothing when unset.
    void setProposedCause(std::function<QString(const Episode &)> cause);
    // "Annota...": the note dialog on the selected episode; the note is added
    // when the user saves it.
    void annotate();
    const record::NotesInForce &notes() const { return notes_; }
    const QString &notesProduct() const { return notesProduct_; }
    void reloadNotes(); // read the notes again and show them

    // Components, named as the window names its own.
    MemTable *cdsEpisodi() const { return episodes_.get(); }
    MemTable *cdsStatistiche() const { return statistics_.get(); }
    MemTable *cdsBuchi() const { return gaps_.get(); }
    views::GridModel *cxGridEpisodiView = nullptr;
    views::GridModel *cxGridStatisticheView = nullptr;
    views::GridView *gridEpisodi = nullptr;
    views::GridView *gridStatistiche = nullptr;
    QComboBox *cbTipoEpisodio = nullptr; // item 0 all kinds, then each kind by label (data: the kind)
    // Item 0 "Limiti del controllore" (data -1), then each profile by name (data: its ID).
    QComboBox *cbProfiloAllarme = nullptr;
    QSpinBox *edRitardoAllarme = nullptr; // minutes
    QLineEdit *edBuchi = nullptr, *edBuchiTotale = nullptr, *edBuchiPiuLungo = nullptr;
    QLineEdit *edEpisodiMostrati = nullptr; // the rows the episode grid shows (after its filters)
    QPushButton *btnAnnota = nullptr;       // "Annota...", also in the grid's context menu
    // What the user must be told beside the figures (time order, implausible values); hidden when nothing.
    QLabel *lbAvvisi = nullptr;
    QLabel *lbTipoEpisodio = nullptr, *lbProfiloAllarme = nullptr, *lbRitardoAllarme = nullptr, *lbBuchi = nullptr,
           *lbBuchiTotale = nullptr, *lbBuchiPiuLungo = nullptr, *lbEpisodiMostrati = nullptr;

signals:
    void episodeActivated(const gl::evidence::Episode &episode); // double click on its row
    void refreshed();
    void profileChanged(); // another profile chosen, or the chosen one's rules changed
    void notesChanged();   // a note was added on this page

private:
    EvidenceOptions options() const;
    KindSet chosenKinds() const;
    void fillProfileBox();
    void fillEpisodes();
    void fillSummary();
    void showEpisodeCount();
    void loadNotes();

    const MemTable &log_;
    MessageLookup lookup_;
    Translate translate_;
    QDate from_, to_;
    bool pending_ = false;
    WorkRunner run_ = runHere;
    Evidence evidence_;
    ExcursionContext context_;
    TimeWarnings timeWarnings_; // of every reading loaded, taken with the evidence
    std::unique_ptr<MemTable> episodes_, statistics_, gaps_;
    std::vector<int> episodeOfRow_;
    std::vector<AlarmProfile> profiles_;
    int64_t profileId_ = -1; // the profile chosen, -1: the controller's limits
    sql::Connection *notesDb_ = nullptr;
    std::function<QString()> product_;
    std::function<QString(const Episode &)> proposedCause_;
    record::NotesInForce notes_;
    QString notesProduct_;
};

} // namespace gl::evidence
