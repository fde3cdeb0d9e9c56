#include "ReportContent.h"

#include "ChartTableBuild.h"
#include "DateTime.h"
#include "EvidenceTables.h"
#include "ReportRecord.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>

namespace gl::report {

using evidence::Episode;
using evidence::EpisodeKind;

QString formatTemperature(double v)
{
    if (!std::isfinite(v)) return QStringLiteral("-"); // no figure, never "inf"
    return QString::number(v, 'f', 1) + QStringLiteral(" °C");
}

QString formatTime(double v, bool seconds)
{
    // As dt::toDateTime(v).toString("dd/MM/yyyy hh:mm[:ss]") (the
    // millisecond rounding, then the cut), without a QDateTime per value: a
    // year's episode list has tens of thousands of them.
    const dt::DayTime t = dt::splitMs(v);
    const long long ms = t.ms;
    const QDate d = dt::epoch().addDays(t.day);
    // Written digit by digit: snprintf was most of the time of a year's list.
    const int parts[] = {d.day(),
                         d.month(),
                         d.year() / 100,
                         d.year() % 100,
                         int(ms / 3600000),
                         int(ms / 60000 % 60),
                         int(ms / 1000 % 60)};
    const int count = seconds ? 7 : 6;
    char16_t text[20];
    char16_t *o = text;
    for (int i = 0; i < count; ++i) {
        *o++ = char16_t(u'0' + parts[i] / 10 % 10);
        *o++ = char16_t(u'0' + parts[i] % 10);
        if (i < 2) *o++ = u'/';
        else if (i == 3) *o++ = u' ';
        else if (i >= 4 && i + 1 < count) *o++ = u':';
    }
    return QString(reinterpret_cast<const QChar *>(text), int(o - text));
}

QString scopeName(ReportScope s)
{
    switch (s) {
    case ReportScope::Summary:
        return QStringLiteral("summary");
    case ReportScope::Alarms:
        return QStringLiteral("alarms");
    case ReportScope::Full:
        break;
    }
    return QStringLiteral("full");
}

std::optional<ReportScope> scopeFromName(QStringView name)
{
    for (const ReportScope s : {ReportScope::Summary, ReportScope::Alarms, ReportScope::Full})
        if (name == scopeName(s)) return s;
    return std::nullopt;
}

QStringList scopeLabels()
{
    return {QStringLiteral("Solo il riepilogo"), QStringLiteral("Riepilogo e allarmi con il contesto"),
            QStringLiteral("Completo: tutti gli episodi")};
}

QString programName() { return QStringLiteral("Glacelog 6.1"); }

evidence::Evidence reportEvidence(const ReportRequest &r)
{
    evidence::EvidenceOptions o = r.rules;
    o.from = r.from;
    o.to = r.to;
    o.delayS = r.delayS;
    o.gapS = r.gapS;
    return evidence::computeEvidence(*r.log, o);
}

namespace {

class Builder {
public:
    Builder(const ReportRequest &r, const evidence::Evidence &e) : r_(r), e_(e) {}

    ReportContent build();

private:
    // Each text is looked up once per report: a year's episode list repeats a few texts thousands of times.
    QString tr(const QString &italian) const
    {
        // Callers pass the pattern with its %1 markers and fill in the values afterwards.
        // Translating an already filled text would miss the dictionary entry and add a cache entry
        // for each value.
        if (!r_.translate) return italian;
        auto it = translated_.constFind(italian);
        if (it == translated_.cend()) it = translated_.insert(italian, r_.translate(italian));
        return *it;
    }
    // The literals hold accented letters such as "più", so they are read as UTF-8, not Latin-1.
    QString tr(const char *italian) const { return tr(QString::fromUtf8(italian)); }

    void heading(const QString &t)
    {
        ReportBlock b;
        b.kind = ReportBlock::Kind::Heading;
        b.text = t;
        c_.blocks.push_back(std::move(b));
    }
    void paragraph(const QString &t, bool bold = false)
    {
        // The kind is left at its default, Paragraph.
        ReportBlock b;
        b.text = t;
        b.bold = bold;
        c_.blocks.push_back(std::move(b));
    }
    void table(TextTable t)
    {
        ReportBlock b;
        b.kind = ReportBlock::Kind::Table;
        b.table = std::move(t);
        c_.blocks.push_back(std::move(b));
    }

    void header();
    void limits();
    void summary();
    void changes();
    void chart();
    void episodes();
    void daily();
    QString contextNote(size_t episode) const; // what happened around an excursion, an item a line
    QString judgedBy() const;                  // the limits and the profile the verdicts come from
    QString delayText() const;                 // the delay and its mode, per compartment where they differ

    QString share(int64_t seconds) const;
    QString extreme(const std::optional<evidence::Extreme> &x) const
    {
        return x ? formatTemperature(x->value) + QLatin1Char('\n') + formatTime(x->at) : QStringLiteral("-");
    }
    QString kindText(EpisodeKind k) const; // the kind's label, looked up once
    QString detail(const Episode &ep) const;
    QString duration(int64_t seconds) const; // dt::formatDuration, each value once

    const ReportRequest &r_;
    const evidence::Evidence &e_;
    evidence::ExcursionContext context_;
    ReportContent c_;
    // Set by header() from the second chart title line, read again by build() for the footer.
    QString range_;
    // The caches are mutable so that the const text helpers can fill them on first use.
    mutable QHash<QString, QString> translated_;
    mutable QHash<QString, QString> details_;                        // by kind and codes
    mutable QHash<int64_t, QString> durations_;                      // by seconds
    mutable std::array<QString, evidence::kEpisodeKindCount> kinds_; // empty until asked
};

// The percentage is of the whole evidence period, gaps included, not of the time covered by
// readings. With a period of one day, 4320 seconds add " (5.0 %)". When either end is missing or
// the period is empty, the duration stands alone, which also avoids dividing by zero.
QString Builder::share(int64_t seconds) const
{
    QString s = dt::formatDuration(seconds);
    if (e_.from && e_.to && *e_.to > *e_.from) {
        const double period = (*e_.to - *e_.from) * 86400.0;
        s += QStringLiteral(" (%1 %)").arg(QString::number(100.0 * double(seconds) / period, 'f', 1));
    }
    return s;
}

QString Builder::kindText(EpisodeKind k) const
{
    QString &text = kinds_[size_t(k)];
    if (text.isEmpty()) text = tr(evidence::kindLabel(k));
    return text;
}

// Measured kinds give their peak, or an empty cell when there is none. Event kinds give a line
// with the codes, followed by the decoded messages, one per line.
QString Builder::detail(const Episode &ep) const
{
    // The unit is in the column's title.
    if (!evidence::isEventKind(ep.kind)) return ep.peak ? QString::number(*ep.peak, 'f', 1) : QString();
    // The same codes of the same family come back all year long.
    QString key = QString::number(int(ep.kind));
    // The kind is in the key because the same code can mean something else in another family. The
    // commas keep the numbers apart, so codes 1 and 23 do not collide with 12 and 3. Anything else
    // of the episode that is added to this text must go into the key too.
    for (const int32_t code : ep.codes) key += QLatin1Char(',') + QString::number(code);
    auto it = details_.constFind(key);
    if (it != details_.cend()) return *it;
    QStringList codes;
    for (const int32_t code : ep.codes) codes << QString::number(code);
    QStringList lines{tr("Codici %1").arg(codes.join(QStringLiteral(", ")))};
    lines << evidence::episodeMessages(ep, r_.messages);
    return *details_.insert(key, lines.join(QLatin1Char('\n')));
}

QString Builder::duration(int64_t seconds) const
{
    auto it = durations_.constFind(seconds);
    if (it == durations_.cend()) it = durations_.insert(seconds, dt::formatDuration(seconds));
    return *it;
}

void Builder::header()
{
    const double from = dt::fromDate(r_.from), to = dt::fromDate(r_.to);
    c_.chartFrom = from;
    c_.chartTo = to;
    c_.chartTitle = chart::chartTitleLines(r_.productCode, from, to);
    range_ = c_.chartTitle.value(1);
    heading(tr("Rapporto delle temperature"));
    TextTable t;
    t.header = QStringList{tr("Product Code"), r_.productCode};
    t.widths = {1, 3};
    t.fontSize = 9;
    int total = 0;
    for (const LoadedFile &f : r_.files) total += f.readings;
    t.rows.push_back({tr("Intervallo"), range_});
    t.rows.push_back({tr("Letture nell'intervallo"), QString::number(e_.records)});
    t.rows.push_back({tr("File caricati"), tr("%1 file, %2 letture").arg(r_.files.size()).arg(total)});
    t.rows.push_back({tr("Programma"), programName()});
    // What the verdicts are judged by: an inspector reads this before any figure.
    t.rows.push_back({tr("Limiti applicati"), judgedBy()});
    t.rows.push_back({tr("Ritardo di allarme"), delayText()});
    t.rows.push_back({tr("Interruzione dei dati oltre"), dt::formatDuration(r_.gapS)});
    if (r_.scope != ReportScope::Summary)
        t.rows.push_back({tr("Contesto delle escursioni"),
                          tr("da %1 prima dell'inizio alla fine").arg(dt::formatDuration(r_.contextS))});
    // What the order of the readings tells, before any figure is read.
    const auto translate = [this](const QString &italian) { return tr(italian); };
    for (const QString &w : evidence::timeWarningTexts(evidence::timeWarnings(*r_.log), translate))
        t.rows.push_back({tr("Avviso"), w});
    table(std::move(t));

    if (!r_.files.isEmpty()) {
        TextTable files;
        files.header = QStringList{tr("File"), tr("Letture")};
        files.widths = {3, 1};
        files.align = {Qt::AlignLeft, Qt::AlignRight};
        for (const LoadedFile &f : r_.files) files.rows.push_back({f.name, QString::number(f.readings)});
        table(std::move(files));
    }
    if (e_.records == 0) paragraph(tr("Nessuna lettura nell'intervallo"), true);
}

QString Builder::judgedBy() const
{
    const bool user = e_.a.limits.user || (e_.b && e_.b->limits.user);
    QString text = user ? tr("Limiti dell'utente") : tr("Limiti del controllore");
    if (!e_.options.profile.isEmpty()) text = tr("Profilo %1").arg(e_.options.profile) + QStringLiteral(": ") + text;
    return text;
}

QString Builder::delayText() const
{
    const auto one = [this](const evidence::LimitsInForce &l) {
        return dt::formatDuration(l.delayS) + QStringLiteral(" (") +
               (l.delayMode == evidence::DelayMode::Cumulative ? tr("cumulativo") : tr("singolo")) + QLatin1Char(')');
    };
    const QString a = one(e_.a.limits);
    if (!e_.b || one(e_.b->limits) == a) return a;
    return tr("VANO A") + QLatin1Char(' ') + a + QStringLiteral(", ") + tr("VANO B") + QLatin1Char(' ') +
           one(e_.b->limits);
}

void Builder::limits()
{
    heading(tr("Limiti in vigore"));
    TextTable t;
    t.header = QStringList{QString(),         tr("Fonte"),        tr("Limite basso"),
                           tr("Limite alto"), tr("Avviso basso"), tr("Avviso alto")};
    t.widths = {1.2, 1.6, 1, 1, 1, 1};
    t.align = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight};
    t.fontSize = 9;
    const auto cell = [](const std::optional<double> &v) { return v ? formatTemperature(*v) : QStringLiteral("-"); };
    const auto row = [&](const char *name, const evidence::LimitsInForce &l) {
        t.rows.push_back({tr(name), l.user ? tr("Limiti dell'utente") : tr("Limiti del controllore"), cell(l.low),
                          cell(l.high), cell(l.warnLow), cell(l.warnHigh)});
    };
    row("VANO A", e_.a.limits);
    if (e_.b) row("VANO B", e_.b->limits);
    table(std::move(t));
    if (!e_.a.limits.user || (e_.b && !e_.b->limits.user))
        paragraph(tr("Limiti del controllore: i valori registrati alla prima lettura dell'intervallo; le modifiche "
                     "sono elencate sotto il riepilogo."));
}

void Builder::changes()
{
    heading(tr("Modifiche della configurazione"));
    if (e_.changes.empty()) {
        paragraph(tr("Nessuna modifica della configurazione nell'intervallo"));
        return;
    }
    TextTable t;
    t.header = QStringList{tr("Quando"), tr("Campo"), tr("Prima"), tr("Dopo")};
    t.widths = {1.4, 1.8, 0.8, 0.8};
    t.align = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight};
    t.fontSize = 8;
    for (const evidence::ConfigChange &c : e_.changes)
        t.rows.push_back({formatTime(c.at, true), tr(evidence::configFieldLabel(c.field)), formatTemperature(c.from),
                          formatTemperature(c.to)});
    table(std::move(t));
}

QString Builder::contextNote(size_t episode) const
{
    const std::span<const int> refs = context_.of(episode);
    if (refs.empty()) return tr("nessun evento");
    evidence::ContextFormat f;
    f.translate = [this](const QString &italian) { return tr(italian); };
    f.day = e_.episodes[episode].start;
    f.seconds = true;
    QStringList lines;
    for (const int k : refs) {
        const evidence::ContextItem &item = context_.items[size_t(k)];
        QString line = evidence::contextText(item, e_, e_.changes, f);
        if (item.source == evidence::ContextItem::Source::Episode) {
            const QStringList messages = evidence::episodeMessages(e_.episodes[size_t(item.index)], r_.messages);
            if (!messages.isEmpty()) line += QStringLiteral(": ") + messages.join(QStringLiteral(" / "));
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

void Builder::summary()
{
    heading(tr("Riepilogo"));
    struct Column {
        QString title;
        const evidence::SensorStats *s;
        const evidence::CompartmentStats *c; // null for the monitor's sensors
    };
    std::vector<Column> cols{{QStringLiteral("VANO A"), &e_.a, &e_.a}};
    if (e_.b) cols.push_back({QStringLiteral("VANO B"), &*e_.b, &*e_.b});
    cols.push_back({QStringLiteral("MONITOR TS1"), &e_.monitor.ts1, nullptr});
    cols.push_back({QStringLiteral("MONITOR TS2"), &e_.monitor.ts2, nullptr});

    TextTable t;
    t.header << QString();
    for (const Column &c : cols) t.header << tr(c.title);
    t.widths.push_back(1.6);
    t.align.push_back(Qt::AlignLeft);
    for (size_t i = 0; i < cols.size(); ++i) {
        t.widths.push_back(1);
        t.align.push_back(Qt::AlignRight);
    }
    const QString none = QStringLiteral("-");
    const auto row = [&](const char *label, const std::function<QString(const Column &)> &value) {
        QStringList cells{tr(label)};
        for (const Column &c : cols) cells << value(c);
        t.rows.push_back(cells);
    };
    row("Letture", [](const Column &c) { return QString::number(c.s->readings); });
    if (std::any_of(cols.begin(), cols.end(), [](const Column &c) { return c.s->implausible > 0; }))
        row("Letture non plausibili", [&](const Column &c) {
            QString cell = QString::number(c.s->implausible);
            if (c.s->firstImplausibleAt) cell += QLatin1Char('\n') + formatTime(*c.s->firstImplausibleAt);
            return cell;
        });
    row("Minimo", [&](const Column &c) { return extreme(c.s->min); });
    row("Massimo", [&](const Column &c) { return extreme(c.s->max); });
    row("Media", [&](const Column &c) { return c.s->mean ? formatTemperature(*c.s->mean) : none; });
    row("MKT", [&](const Column &c) { return c.c && c.c->mkt ? formatTemperature(*c.c->mkt) : none; });
    row("Tempo sopra il limite", [&](const Column &c) { return c.c ? share(c.c->timeAboveS) : none; });
    row("Tempo sotto il limite", [&](const Column &c) { return c.c ? share(c.c->timeBelowS) : none; });
    row("Allarmi", [&](const Column &c) { return c.c ? QString::number(c.c->alarms) : none; });
    row("Allarme più lungo",
        [&](const Column &c) { return c.c && c.c->alarms ? dt::formatDuration(c.c->longestAlarmS) : none; });
    row("Primo allarme",
        [&](const Column &c) { return c.c && c.c->firstAlarmAt ? formatTime(*c.c->firstAlarmAt) : none; });
    table(std::move(t));

    // The verdict per compartment, the line a customer reads first.
    for (const Column &c : cols) {
        if (!c.c) continue;
        const QString verdict = c.c->alarms == 0   ? tr("Nessun allarme")
                                : c.c->alarms == 1 ? tr("1 allarme")
                                                   : tr("%1 allarmi").arg(c.c->alarms);
        paragraph(tr(c.title) + QStringLiteral(": ") + verdict, true);
    }
    paragraph(tr("Allarmi senza nota: %1").arg(alarmsWithoutNote(r_, e_)), true);
    if (r_.delayS > 0) paragraph(tr("Ritardo di allarme: %1").arg(dt::formatDuration(r_.delayS)));
    paragraph(tr("Media: media semplice delle letture. MKT (ΔH/R = 10000 K): pesata sul tempo, ogni lettura per il "
                 "tempo fino alla successiva (al massimo %1), l'ultima per la mediana delle altre. Temperature fuori "
                 "da -100..+150 °C non sono letture.")
                  .arg(dt::formatDuration(r_.gapS)));
    paragraph(tr("Interruzioni dei dati (oltre %1): %2, totale %3, la più lunga %4")
                  .arg(dt::formatDuration(r_.gapS))
                  .arg(e_.gaps.size())
                  .arg(dt::formatDuration(e_.gapTotalS), dt::formatDuration(e_.longestGapS)));
}

// Only marks where the chart goes; the block carries no data of its own.
void Builder::chart()
{
    heading(tr("Grafico"));
    ReportBlock b;
    b.kind = ReportBlock::Kind::Chart;
    c_.blocks.push_back(std::move(b));
}

void Builder::episodes()
{
    heading(tr("Allarmi ed episodi"));
    const bool all = r_.scope == ReportScope::Full;
    const auto listed = [all](const Episode &ep) { return all || evidence::hasContext(ep.kind); };
    if (!all)
        paragraph(tr("Escursioni di temperatura, ciascuna con porte, blackout, eventi, interruzioni dei dati e "
                     "modifiche della configurazione da %1 prima del suo inizio alla sua fine.")
                      .arg(dt::formatDuration(r_.contextS)));
    if (std::none_of(e_.episodes.begin(), e_.episodes.end(), listed)) {
        paragraph(all ? tr("Nessun episodio nell'intervallo")
                      : tr("Nessuna escursione di temperatura nell'intervallo"));
        return;
    }
    // Grouped by the day they start on: a row with the date heads each day,
    // and the times within it are hh:mm:ss. An end on a later day keeps its
    // date. Under each excursion, what happened around it.
    TextTable t;
    t.header =
        QStringList{tr("Tipo"), tr("Inizio"), tr("Fine"), tr("Durata"), tr("Allarme"), tr("Picco (°C) / messaggi")};
    // The kind column holds "Sopra il limite VANO A" on one line, the start "in corso".
    t.widths = {1.85, 0.85, 1.65, 0.8, 0.6, 2.05};
    t.align = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignLeft};
    t.fontSize = 7.5;
    t.monospace = true;
    const QString yes = tr("sì"), open = tr("in corso");
    QString day;
    const QString contextLabel = QStringLiteral("  ") + tr("Contesto");
    for (size_t i = 0; i < e_.episodes.size(); ++i) {
        const Episode &ep = e_.episodes[i];
        if (!listed(ep)) continue;
        const QString start = formatTime(ep.start, true);
        const QStringView startDay = QStringView(start).left(10);
        QString startCell = start.mid(11);
        if (ep.openStart) startCell += QLatin1Char('\n') + open; // it may have begun before the range
        if (startDay != day) {
            day = startDay.toString();
            t.groups.push_back(t.rows.size());
            t.rows.push_back({day});
        }
        QString end = formatTime(ep.end, true);
        if (QStringView(end).left(10) == startDay) end.remove(0, 11);
        if (ep.open) end += QLatin1Char('\n') + open;
        t.rows.push_back(
            {kindText(ep.kind), startCell, end, duration(ep.durationS), ep.alarm ? yes : QString(), detail(ep)});
        if (evidence::hasContext(ep.kind)) {
            t.notes.push_back(t.rows.size());
            t.rows.push_back({contextLabel, contextNote(i)});
        }
        // The note spans the row the way the context does: label, then its text to the right edge.
        if (const QStringList note =
                noteRow(r_, ep, int(t.header.size()), [this](const QString &it) { return tr(it); });
            !note.isEmpty()) {
            t.notes.push_back(t.rows.size());
            t.rows.push_back({note.front(), note.back()});
        }
    }
    table(std::move(t));
}

void Builder::daily()
{
    heading(tr("Minimo / Massimo"));
    const MemTable &mm = *r_.minMax;
    const bool b = e_.b.has_value();
    struct Col {
        const char *field;
        bool compartmentB;
    };
    const Col fields[] = {{"S1_Min", false},  {"S1_Max", false},  {"S1B_Min", true},  {"S1B_Max", true},
                          {"TS1_Min", false}, {"TS1_Max", false}, {"TS2_Min", false}, {"TS2_Max", false}};
    TextTable t;
    t.fontSize = 7;
    t.header << tr("Data");
    t.widths.push_back(1.2);
    t.align.push_back(Qt::AlignLeft);
    std::vector<int> idx;
    for (const Col &c : fields) {
        if (c.compartmentB && !b) continue;
        const int f = mm.fieldByName(QString::fromLatin1(c.field));
        idx.push_back(f);
        t.header << tr(mm.field(f).label());
        t.widths.push_back(1);
        t.align.push_back(Qt::AlignRight);
    }
    QStringList extra{tr("Sopra A"), tr("Sotto A")};
    if (b) extra << tr("Sopra B") << tr("Sotto B");
    for (const QString &x : extra) {
        t.header << x;
        t.widths.push_back(1.0);
        t.align.push_back(Qt::AlignRight);
    }

    // Time above / below per day: each excursion split at midnight.
    const double first = dt::fromDate(r_.from), last = dt::fromDate(r_.to);
    const int days = std::max(0, int(last - first) + 1);
    std::vector<std::array<int64_t, 4>> out(size_t(days), std::array<int64_t, 4>{});
    for (const Episode &ep : e_.episodes) {
        const std::optional<int> slot = evidence::alarmKindIndex(ep.kind);
        if (!slot) continue;
        for (double d = std::floor(ep.start); d < ep.end; d += 1) {
            const int i = int(d - first);
            if (i < 0 || i >= days) continue;
            const double s = std::max(ep.start, d), en = std::min(ep.end, d + 1);
            out[size_t(i)][size_t(*slot)] += std::llround((en - s) * 86400.0);
        }
    }

    const int fData = mm.fieldByName(u"Data");
    for (int pos = 0; pos < mm.recordCount(); ++pos) {
        const int row = mm.rowAt(pos);
        const double day = dt::dateOnly(mm.floatAt(row, fData));
        if (day < first || day > last) continue;
        QStringList cells{dt::toDate(day).toString(QStringLiteral("dd/MM/yyyy"))};
        for (const int f : idx) cells << QString::number(mm.floatAt(row, f), 'f', 1);
        const auto &o = out[size_t(day - first)];
        for (int k = 0; k < (b ? 4 : 2); ++k) cells << dt::formatDuration(o[size_t(k)]);
        t.rows.push_back(cells);
    }
    if (t.rows.empty()) {
        paragraph(tr("Nessuna lettura nell'intervallo"));
        return;
    }
    table(std::move(t));
}

ReportContent Builder::build()
{
    c_.records = e_.records;
    header();
    if (e_.records > 0) {
        if (r_.scope != ReportScope::Summary) context_ = evidence::excursionContext(e_, e_.changes, r_.contextS);
        limits();
        summary();
        changes();
        chart();
        if (r_.scope != ReportScope::Summary) episodes();
        daily();
    }
    c_.episodes = int(e_.episodes.size());
    for (ReportBlock &b : verificationBlocks(r_, [this](const QString &it) { return tr(it); }))
        c_.blocks.push_back(std::move(b));
    c_.footer = programName() + QStringLiteral(" - ") + r_.productCode + QStringLiteral(" - ") + range_ +
                QStringLiteral(" - ") + tr("Generato il") + QLatin1Char(' ') +
                r_.generatedAt.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    return std::move(c_);
}

} // namespace

ReportContent buildReportContent(const ReportRequest &r, const evidence::Evidence &e) { return Builder(r, e).build(); }

} // namespace gl::report
