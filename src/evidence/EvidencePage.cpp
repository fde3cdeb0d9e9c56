#include "EvidencePage.h"

#include "ControlEscapes.h"
#include "DateTime.h"
#include "EpisodeNoteColumns.h"
#include "Errors.h"
#include "NoteDialog.h"
#include "ShownText.h"
#include "GridColumns.h"
#include "GridFilterBar.h"
#include "GridView.h"
#include "Prompts.h"
#include "ShownText.h"
#include "WindowTranslation.h"

#include <QComboBox>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

namespace gl::evidence {

namespace {

// The columns of a view over one of the evidence tables: every field, the
// seconds shown as h:mm:ss.
std::vector<views::GridColumn> evidenceColumns(const QString &viewName, const MemTable &t)
{
    std::vector<views::GridColumn> cols = views::bindColumns(viewName, t);
    for (views::GridColumn &c : cols)
        if (isSecondsField(t, c.field)) c.format = views::CellFormat::Seconds;
        else if (isMeanField(t, c.field)) c.format = views::CellFormat::TwoDecimals;
    return cols;
}

QLabel *label(QWidget *parent, const char *name, const char *text)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLineEdit *figure(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFixedWidth(80);
    return e;
}

} // namespace

EvidencePage::EvidencePage(const MemTable &cdsLog, QWidget *parent)
    : QWidget(parent), log_(cdsLog), episodes_(makeEpisodeTable()), statistics_(makeStatisticsTable()),
      gaps_(makeGapTable())
{
    setObjectName(QStringLiteral("EvidencePage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 0);
    v->setSpacing(4);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(6);
    lbTipoEpisodio = label(this, "lbTipoEpisodio", "Tipo");
    cbTipoEpisodio = new QComboBox(this);
    cbTipoEpisodio->setObjectName(QStringLiteral("cbTipoEpisodio"));
    // A list of items the window translation passes through the dictionary.
    refdb::setElementKind(cbTipoEpisodio, refdb::ElementKind::ToolbarList);
    cbTipoEpisodio->addItem(QStringLiteral("Tutti i tipi"), -1);
    for (int k = 0; k < kEpisodeKindCount; ++k) cbTipoEpisodio->addItem(kindLabel(EpisodeKind(k)), k);
    lbProfiloAllarme = label(this, "lbProfiloAllarme", "Profilo di allarme");
    cbProfiloAllarme = new QComboBox(this);
    cbProfiloAllarme->setObjectName(QStringLiteral("cbProfiloAllarme"));
    // Profile names are the reference database's, not texts of ours: only the
    // first item goes through the dictionary (fillProfileBox).
    refdb::excludeFromTranslation(cbProfiloAllarme);
    cbProfiloAllarme->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    fillProfileBox();
    lbRitardoAllarme = label(this, "lbRitardoAllarme", "Ritardo allarme (minuti)");
    edRitardoAllarme = new QSpinBox(this);
    edRitardoAllarme->setObjectName(QStringLiteral("edRitardoAllarme"));
    edRitardoAllarme->setRange(0, 24 * 60);
    lbBuchi = label(this, "lbBuchi", "Buchi nei dati");
    edBuchi = figure(this, "edBuchi");
    lbBuchiTotale = label(this, "lbBuchiTotale", "Totale");
    edBuchiTotale = figure(this, "edBuchiTotale");
    lbBuchiPiuLungo = label(this, "lbBuchiPiuLungo", "Più lungo");
    edBuchiPiuLungo = figure(this, "edBuchiPiuLungo");
    lbEpisodiMostrati = label(this, "lbEpisodiMostrati", "Episodi mostrati");
    edEpisodiMostrati = figure(this, "edEpisodiMostrati");
    btnAnnota = new QPushButton(QStringLiteral("Annota..."), this);
    btnAnnota->setObjectName(QStringLiteral("btnAnnota"));
    btnAnnota->setEnabled(false);
    // Two rows: what the episodes are judged by and shown as, then the counts; in one
    // row the labels would be cut at the window's usual width.
    for (QWidget *w : std::initializer_list<QWidget *>{lbTipoEpisodio, cbTipoEpisodio, lbProfiloAllarme,
                                                       cbProfiloAllarme, lbRitardoAllarme, edRitardoAllarme})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(btnAnnota);
    v->addLayout(bar);
    auto *counts = new QHBoxLayout;
    counts->setSpacing(6);
    for (QWidget *w : std::initializer_list<QWidget *>{lbEpisodiMostrati, edEpisodiMostrati, lbBuchi, edBuchi,
                                                       lbBuchiTotale, edBuchiTotale, lbBuchiPiuLungo, edBuchiPiuLungo})
        counts->addWidget(w);
    counts->addStretch(1);
    v->addLayout(counts);
    lbAvvisi = new QLabel(this);
    lbAvvisi->setObjectName(QStringLiteral("lbAvvisi"));
    lbAvvisi->setWordWrap(true);
    lbAvvisi->setStyleSheet(QStringLiteral("color: #a00000;"));
    lbAvvisi->hide();
    v->addWidget(lbAvvisi);

    cxGridStatisticheView =
        new views::GridModel(statistics_.get(), QStringLiteral("cxGridStatisticheView"),
                             evidenceColumns(QStringLiteral("cxGridStatisticheView"), *statistics_), this);
    gridStatistiche = new views::GridView(this);
    gridStatistiche->setObjectName(QStringLiteral("gridStatistiche"));
    gridStatistiche->setGridModel(cxGridStatisticheView);
    // Four sensors at most: the strip keeps to their height (and its scroll bar's).
    const int rowHeight = gridStatistiche->verticalHeader()->defaultSectionSize();
    gridStatistiche->setFixedHeight(gridStatistiche->horizontalHeader()->sizeHint().height() + 4 * rowHeight +
                                    gridStatistiche->horizontalScrollBar()->sizeHint().height() +
                                    2 * gridStatistiche->frameWidth());
    v->addWidget(gridStatistiche);

    cxGridEpisodiView = new views::GridModel(episodes_.get(), QStringLiteral("cxGridEpisodiView"),
                                             evidenceColumns(QStringLiteral("cxGridEpisodiView"), *episodes_), this);
    gridEpisodi = new views::GridView(this);
    gridEpisodi->setObjectName(QStringLiteral("gridEpisodi"));
    gridEpisodi->setGridModel(cxGridEpisodiView);
    v->addWidget(gridEpisodi, 1);
    v->addWidget(new views::GridFilterBar(gridEpisodi, this));

    // The grid's own filters change what it shows as much as the kind box does.
    connect(cxGridEpisodiView, &views::GridModel::viewOrderChanged, this, &EvidencePage::showEpisodeCount);
    connect(cxGridEpisodiView, &views::GridModel::contentReloaded, this, &EvidencePage::showEpisodeCount);
    showEpisodeCount();
    connect(edRitardoAllarme, &QSpinBox::valueChanged, this, [this] { guarded([this] { applyDelay(); }); });
    connect(cbTipoEpisodio, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { applyKindFilter(); }); });
    connect(cbProfiloAllarme, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { applyProfile(); }); });
    connect(gridEpisodi, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (const Episode *e = episodeAtRow(cxGridEpisodiView->storageRow(index.row()))) emit episodeActivated(*e);
    });
    connect(btnAnnota, &QPushButton::clicked, this, [this] { guarded([this] { annotate(); }); });
    // The context menu of a row: the right click selects it first, as on any list.
    gridEpisodi->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gridEpisodi, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = gridEpisodi->indexAt(pos);
        if (!index.isValid() || !notesDb_) return;
        gridEpisodi->setCurrentIndex(index);
        QMenu menu(gridEpisodi);
        menu.setObjectName(QStringLiteral("mnuEpisodio"));
        QAction *a = menu.addAction(translate_ ? translate_(QStringLiteral("Annota...")) : QStringLiteral("Annota..."));
        a->setObjectName(QStringLiteral("actAnnota"));
        connect(a, &QAction::triggered, this, [this] { guarded([this] { annotate(); }); });
        menu.exec(gridEpisodi->viewport()->mapToGlobal(pos));
    });
}

void EvidencePage::setNotes(sql::Connection *db, std::function<QString()> product)
{
    notesDb_ = db;
    product_ = std::move(product);
    btnAnnota->setEnabled(notesDb_ != nullptr);
    reloadNotes();
}

void EvidencePage::setProposedCause(std::function<QString(const Episode &)> cause)
{
    proposedCause_ = std::move(cause);
}

void EvidencePage::reloadNotes()
{
    loadNotes();
    record::fillNoteColumns(*episodes_, evidence_, episodeOfRow_, notes_, notesProduct_, translate_);
}

void EvidencePage::loadNotes()
{
    notes_.clear();
    notesProduct_ = product_ ? product_() : QString();
    if (notesDb_) {
        // A reference database that cannot be read shows no notes; "Annota..." then reports why.
        try {
            notes_ = record::NoteStore(*notesDb_).inForce(notesProduct_);
        } catch (const std::exception &) {
            notes_.clear();
        }
    }
}

const Episode *EvidencePage::selectedEpisode() const
{
    const QModelIndex index = gridEpisodi->currentIndex();
    if (!index.isValid()) return nullptr;
    return episodeAtRow(cxGridEpisodiView->storageRow(index.row()));
}

void EvidencePage::annotate()
{
    const Episode *e = selectedEpisode();
    if (!notesDb_ || !e) return;
    const Episode episode = *e; // the page may refill while the dialog is open
    const QString product = product_ ? product_() : QString();
    const record::EpisodeKey key = record::episodeKey(product, episode);
    record::NoteStore store(*notesDb_);
    const std::optional<record::Note> current = store.inForce(key);
    const QString shownKind = translate_ ? translate_(kindLabel(episode.kind)) : kindLabel(episode.kind);
    // The product code is the device's text: its controls and bidirectional marks are shown, not obeyed.
    const QString described = QStringLiteral("%1 - %2 - %3 (%4)")
                                  .arg(escapedForDisplay(escapeControls(product)), shownKind,
                                       dt::toIsoSeconds(episode.start), dt::formatDuration(episode.durationS));
    // Without a cause of the caller's own, the excursion's context is proposed:
    // what else happened around it is where a cause is usually found.
    QString proposed;
    if (proposedCause_) proposed = proposedCause_(episode);
    else if (hasContext(episode.kind)) {
        ContextFormat format;
        format.translate = translate_;
        format.day = episode.start;
        const size_t i = size_t(e - evidence_.episodes.data());
        proposed = contextSummary(context_.of(i), context_, evidence_, evidence_.changes, format);
    }
    record::NoteDialog d(described, proposed, current, translate_, this);
    if (!prompts().dialog(d, d.objectName())) return;
    record::NewNote n = d.note();
    n.key = key;
    store.add(n);
    reloadNotes();
    emit notesChanged();
}

// Members are destroyed before the QWidget base deletes its children, so without these deletions
// the views and models would outlive the tables they point to.
EvidencePage::~EvidencePage()
{
    // The widgets and models go before the tables they read.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    delete cxGridEpisodiView;
    delete cxGridStatisticheView;
}

void EvidencePage::setMessageLookup(MessageLookup lookup) { lookup_ = std::move(lookup); }

// The profile box's first item follows at the next profile list or change of language.
void EvidencePage::setTranslation(Translate translate) { translate_ = std::move(translate); }

void EvidencePage::fillProfileBox()
{
    const QSignalBlocker quiet(cbProfiloAllarme);
    cbProfiloAllarme->clear();
    const QString controller = QStringLiteral("Limiti del controllore");
    cbProfiloAllarme->addItem(translate_ ? translate_(controller) : controller, qlonglong(-1));
    int chosen = 0;
    for (const AlarmProfile &p : profiles_) {
        if (p.id == profileId_) chosen = cbProfiloAllarme->count();
        cbProfiloAllarme->addItem(escapedForDisplay(p.name), qlonglong(p.id));
    }
    cbProfiloAllarme->setCurrentIndex(chosen);
}

void EvidencePage::setAlarmProfiles(std::vector<AlarmProfile> profiles)
{
    const AlarmProfile *before = chosenProfile();
    const std::optional<AlarmProfile> was = before ? std::optional(*before) : std::nullopt;
    profiles_ = std::move(profiles);
    const AlarmProfile *now = chosenProfile();
    if (!now) profileId_ = -1;
    fillProfileBox();
    const bool same =
        was ? now && now->name == was->name && now->a == was->a && now->b == was->b && now->problem == was->problem
            : true;
    if (same) return;
    if (now && !now->problem.isEmpty()) { // edited into a profile that cannot be used
        profileId_ = -1;
        fillProfileBox();
    }
    emit profileChanged();
    requestRefresh();
}

const AlarmProfile *EvidencePage::chosenProfile() const
{
    for (const AlarmProfile &p : profiles_)
        if (p.id == profileId_) return &p;
    return nullptr;
}

void EvidencePage::applyProfile()
{
    const int64_t id = cbProfiloAllarme->currentData().toLongLong();
    if (id == profileId_) return;
    for (const AlarmProfile &p : profiles_) {
        if (p.id != id || p.problem.isEmpty()) continue;
        fillProfileBox(); // back to the profile chosen before
        throw UserError(p.problem);
    }
    profileId_ = id;
    emit profileChanged();
    refreshNow();
}

// Two null dates compare equal, so a first call without any range asks for no refresh.
void EvidencePage::setRange(const QDate &from, const QDate &to)
{
    if (from == from_ && to == to_) return;
    from_ = from;
    to_ = to;
    requestRefresh();
}

// While pending_ is set, further requests add no queued call. The lambda tests it again because
// refreshNow() may have run in between and cleared it, which makes the queued call do nothing.
void EvidencePage::requestRefresh()
{
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            guarded([this] {
                if (pending_) refreshNow();
            });
        },
        Qt::QueuedConnection);
}

EvidenceOptions EvidencePage::options() const
{
    EvidenceOptions o;
    if (from_.isValid()) o.from = from_;
    if (to_.isValid()) o.to = to_;
    o.delayS = int64_t(edRitardoAllarme->value()) * 60;
    if (const AlarmProfile *p = chosenProfile()) applyAlarmProfile(o, *p);
    return o;
}

KindSet EvidencePage::chosenKinds() const
{
    const int k = cbTipoEpisodio->currentData().toInt();
    if (k < 0) return allKinds();
    KindSet s{};
    s[size_t(k)] = true;
    return s;
}

void EvidencePage::refreshNow()
{
    pending_ = false;
    // Computed by the runner (it only reads the log); shown here. Cancelled,
    // the page is left empty: what it showed may be of readings no longer loaded.
    const EvidenceOptions o = options();
    Evidence e;
    ExcursionContext context;
    TimeWarnings warnings;
    const bool done = run_([&](const WorkProgress &progress) {
        e = computeEvidence(log_, o);
        if (progress.stopped()) return false;
        context = excursionContext(e, e.changes);
        warnings = timeWarnings(log_);
        return true;
    });
    evidence_ = done ? std::move(e) : Evidence{};
    context_ = done ? std::move(context) : ExcursionContext{};
    timeWarnings_ = done ? std::move(warnings) : TimeWarnings{};
    loadNotes(); // another cabinet has other notes
    fillEpisodes();
    fillSummary();
    emit refreshed();
}

void EvidencePage::redecode()
{
    fillProfileBox(); // its first item in the language shown
    fillEpisodes();
}

void EvidencePage::applyDelay()
{
    applyAlarmDelay(evidence_, int64_t(edRitardoAllarme->value()) * 60);
    refreshAlarms(*episodes_, evidence_, episodeOfRow_, translate_);
    fillSummary();
    emit refreshed();
}

void EvidencePage::applyKindFilter() { fillEpisodes(); }

void EvidencePage::fillEpisodes()
{
    // The context names a few labels over and over: each is looked up once a fill.
    QHash<QString, QString> words;
    ContextFormat format;
    if (translate_)
        format.translate = [&](const QString &italian) {
            auto it = words.constFind(italian);
            if (it == words.cend()) it = words.insert(italian, translate_(italian));
            return *it;
        };
    const auto contextOf = [&](size_t i) {
        format.day = evidence_.episodes[i].start;
        return contextSummary(context_.of(i), context_, evidence_, evidence_.changes, format);
    };
    episodeOfRow_ = fillEpisodeTable(*episodes_, evidence_, chosenKinds(), lookup_, translate_, contextOf);
    record::fillNoteColumns(*episodes_, evidence_, episodeOfRow_, notes_, notesProduct_, translate_);
    gridEpisodi->fitColumnWidths();
    showEpisodeCount();
}

void EvidencePage::showEpisodeCount() { edEpisodiMostrati->setText(QString::number(cxGridEpisodiView->rowCount())); }

void EvidencePage::fillSummary()
{
    fillStatisticsTable(*statistics_, evidence_);
    fillGapTable(*gaps_, evidence_);
    edBuchi->setText(QString::number(evidence_.gaps.size()));
    edBuchiTotale->setText(dt::formatDuration(evidence_.gapTotalS));
    edBuchiPiuLungo->setText(dt::formatDuration(evidence_.longestGapS));
    const QStringList warnings = timeWarningTexts(timeWarnings_) + implausibleTexts(evidence_);
    lbAvvisi->setText(warnings.join(QLatin1Char('\n')));
    lbAvvisi->setVisible(!warnings.isEmpty());
    gridStatistiche->fitColumnWidths();
}

// The gaps have no grid to take a snapshot from, so theirs is built by hand: every field, in the
// table's own order.
std::vector<views::XlsxSheet> EvidencePage::exportSheets() const
{
    views::GridSnapshot gaps;
    gaps.table = gaps_.get();
    for (int f = 0; f < gaps_->fieldCount(); ++f) {
        gaps.fields.push_back(f);
        gaps.captions << gaps_->field(f).label();
        gaps.formats.push_back(isSecondsField(*gaps_, f) ? views::CellFormat::Seconds : views::CellFormat::Field);
    }
    gaps.rows = gaps_->order();
    return {{cxGridEpisodiView->snapshot(), QString()},
            {cxGridStatisticheView->snapshot(), QStringLiteral("Statistiche")},
            {gaps, QStringLiteral("Buchi")}};
}

// With a filter on, rows and episodes differ: if episodes 1 and 2 are shown and 0 is not,
// episodeOfRow_ is {1, 2} and row 1 gives episode 2. The pointer is good until evidence_ is next
// replaced.
const Episode *EvidencePage::episodeAtRow(int row) const
{
    if (row < 0 || size_t(row) >= episodeOfRow_.size()) return nullptr;
    return &evidence_.episodes[size_t(episodeOfRow_[size_t(row)])];
}

} // namespace gl::evidence
