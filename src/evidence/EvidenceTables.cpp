#include "EvidenceTables.h"

#include "DateTime.h"
#include "ViewsSuspended.h"

#include <QHash>
#include <optional>

namespace gl::evidence {

namespace {

// Serves every field type, not just numeric ones; text() builds on it. Without a label,
// displayLabel stays as FieldDef sets it.
FieldDef number(const char *name, FieldType type, const char *label = nullptr)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    if (label) f.displayLabel = QString::fromUtf8(label);
    return f;
}

FieldDef text(const char *name, int size, const char *label = nullptr)
{
    FieldDef f = number(name, FieldType::Text, label);
    f.size = size;
    return f;
}

// Messages can be many per episode; a cell keeps this much of them.
constexpr int kMessagesSize = 4000;

// Shared by the three tables: Durata is in the episodes and the gaps, the other names in the
// statistics.
const QStringList &secondsFields()
{
    static const QStringList names{QStringLiteral("Durata"), QStringLiteral("Sopra"), QStringLiteral("Sotto"),
                                   QStringLiteral("Piu_Lungo")};
    return names;
}

// The words of the grid, each looked up once a fill and only when a row
// shows it: a fill without episodes asks the dictionary nothing.
class Words {
public:
    explicit Words(const Translate &translate) : translate_(translate) {}
    const QString &alarm(const Episode &ep) { return ep.alarm ? word(kYes, "sì") : word(kNo, "no"); }
    const QString &open(const Episode &ep) { return ep.open ? word(kRunning, "in corso") : word(kNo, "no"); }
    const QString &openStart(const Episode &ep) { return ep.openStart ? word(kRunning, "in corso") : word(kNo, "no"); }
    const QString &kind(EpisodeKind k)
    {
        std::optional<QString> &w = kinds_[size_t(k)];
        if (!w) w = shown(kindLabel(k));
        return *w;
    }

private:
    enum { kYes, kNo, kRunning };
    QString shown(const QString &italian) const { return translate_ ? translate_(italian) : italian; }
    const QString &word(int i, const char *italian)
    {
        if (!words_[i]) words_[i] = shown(QString::fromUtf8(italian));
        return *words_[i];
    }
    const Translate &translate_;
    std::optional<QString> words_[3];
    std::optional<QString> kinds_[kEpisodeKindCount];
};

} // namespace

// Keeps the order of first appearance and drops repeats: if one code gives X and Y and the next Y
// and Z, the result is X, Y, Z. Without a lookup, or for a kind that has no codes, the list is
// empty.
QStringList episodeMessages(const Episode &e, const MessageLookup &messages)
{
    QStringList out;
    if (!messages || !isEventKind(e.kind)) return out;
    const QString family = eventFamily(e.kind);
    for (int32_t code : e.codes)
        for (const QString &m : messages(family, code))
            if (!out.contains(m)) out << m;
    return out;
}

std::unique_ptr<MemTable> makeEpisodeTable(QObject *parent)
{
    return std::make_unique<MemTable>(
        QStringLiteral("cdsEpisodi"),
        std::vector<FieldDef>{
            text("Tipo", 60), number("Inizio", FieldType::DateTime), number("Fine", FieldType::DateTime),
            number("Durata", FieldType::Integer), number("Letture", FieldType::Integer), text("Aperto", 20),
            text("Aperto_Inizio", 20, "Aperto all'inizio"), text("Allarme", 20), number("Picco", FieldType::Float),
            text("Codici", 200), text("Messaggi", kMessagesSize), text("Contesto", kMessagesSize),
            // The note in force (src/record fills these).
            text("Nota", kMessagesSize), text("Causa", kMessagesSize), text("Azione", kMessagesSize),
            text("Decisione", 40), text("Annotato_da", 200, "Annotato da"), text("Annotato_il", 20, "Annotato il")},
        parent);
}

std::vector<int> fillEpisodeTable(MemTable &table, const Evidence &e, const KindSet &kinds,
                                  const MessageLookup &messages, const Translate &translate, const EpisodeText &context)
{
    const int fKind = table.fieldByName(u"Tipo"), fStart = table.fieldByName(u"Inizio"),
              fEnd = table.fieldByName(u"Fine"), fDuration = table.fieldByName(u"Durata"),
              fReadings = table.fieldByName(u"Letture"), fOpen = table.fieldByName(u"Aperto"),
              fOpenStart = table.fieldByName(u"Aperto_Inizio"), fAlarm = table.fieldByName(u"Allarme"),
              fPeak = table.fieldByName(u"Picco"), fCodes = table.fieldByName(u"Codici"),
              fMessages = table.fieldByName(u"Messaggi"), fContext = table.fieldByName(u"Contesto");
    std::vector<int> episodeOfRow;
    ViewsSuspended suspended(table);
    table.empty();
    // An event code decodes the same on every episode: look each up once.
    QHash<QPair<QString, int32_t>, QStringList> decoded;
    const MessageLookup cached = [&](const QString &family, int32_t code) {
        const auto key = qMakePair(family, code);
        auto it = decoded.constFind(key);
        if (it == decoded.constEnd()) it = decoded.insert(key, messages(family, code));
        return *it;
    };
    Words words(translate);
    for (size_t i = 0; i < e.episodes.size(); ++i) {
        const Episode &ep = e.episodes[i];
        if (!kinds[size_t(ep.kind)]) continue;
        table.append();
        table.setText(fKind, words.kind(ep.kind));
        table.setFloat(fStart, ep.start);
        table.setFloat(fEnd, ep.end);
        table.setInt(fDuration, int32_t(std::clamp<int64_t>(ep.durationS, INT32_MIN, INT32_MAX)));
        table.setInt(fReadings, ep.readings);
        table.setText(fOpen, words.open(ep));
        if (isTemperatureKind(ep.kind)) table.setText(fAlarm, words.alarm(ep));
        table.setText(fOpenStart, words.openStart(ep));
        if (ep.peak) table.setFloat(fPeak, *ep.peak);
        if (!ep.codes.empty()) {
            QStringList codes;
            for (int32_t c : ep.codes) codes << QString::number(c);
            table.setText(fCodes, codes.join(QStringLiteral(", ")));
            if (messages) table.setText(fMessages, episodeMessages(ep, cached).join(QStringLiteral(" / ")));
        }
        if (context && isTemperatureKind(ep.kind))
            if (const QString c = context(i); !c.isEmpty()) table.setText(fContext, c);
        table.post();
        episodeOfRow.push_back(int(i));
    }
    table.first(); // the grid opens on the first episode
    return episodeOfRow;
}

void refreshAlarms(MemTable &table, const Evidence &e, const std::vector<int> &episodeOfRow, const Translate &translate)
{
    Words words(translate);
    const int fAlarm = table.fieldByName(u"Allarme");
    ViewsSuspended suspended(table);
    const int keep = table.currentRow();
    for (size_t row = 0; row < episodeOfRow.size() && int(row) < table.recordCount(); ++row) {
        const Episode &ep = e.episodes[size_t(episodeOfRow[row])];
        if (!isTemperatureKind(ep.kind)) continue;
        table.moveToRow(int(row));
        table.edit();
        table.setText(fAlarm, words.alarm(ep));
        table.post();
    }
    if (keep >= 0) table.moveToRow(keep);
}

std::unique_ptr<MemTable> makeStatisticsTable(QObject *parent)
{
    return std::make_unique<MemTable>(
        QStringLiteral("cdsStatistiche"),
        std::vector<FieldDef>{text("Sensore", 16), number("Letture", FieldType::Integer),
                              number("Min", FieldType::Float), number("Ora_Min", FieldType::DateTime, "Ora min"),
                              number("Max", FieldType::Float), number("Ora_Max", FieldType::DateTime, "Ora max"),
                              number("Media", FieldType::Float), number("MKT", FieldType::Float),
                              number("Sopra", FieldType::Integer, "Tempo sopra"),
                              number("Sotto", FieldType::Integer, "Tempo sotto"), number("Allarmi", FieldType::Integer),
                              number("Piu_Lungo", FieldType::Integer, "Più lungo"),
                              number("Primo_Allarme", FieldType::DateTime, "Primo allarme"),
                              number("Non_Plausibili", FieldType::Integer, "Letture non plausibili")},
        parent);
}

void fillStatisticsTable(MemTable &table, const Evidence &e)
{
    ViewsSuspended suspended(table);
    table.empty();
    const auto seconds = [](int64_t s) { return int32_t(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX)); };
    const auto sensor = [&](const char *name, const SensorStats &s) {
        table.append();
        table.setText(table.fieldByName(u"Sensore"), QString::fromLatin1(name));
        table.setInt(table.fieldByName(u"Letture"), s.readings);
        if (s.min) {
            table.setFloat(table.fieldByName(u"Min"), s.min->value);
            table.setFloat(table.fieldByName(u"Ora_Min"), s.min->at);
        }
        if (s.max) {
            table.setFloat(table.fieldByName(u"Max"), s.max->value);
            table.setFloat(table.fieldByName(u"Ora_Max"), s.max->at);
        }
        if (s.mean) table.setFloat(table.fieldByName(u"Media"), *s.mean);
        table.setInt(table.fieldByName(u"Non_Plausibili"), s.implausible);
    };
    const auto compartment = [&](const char *name, const CompartmentStats &s) {
        sensor(name, s);
        if (s.mkt) table.setFloat(table.fieldByName(u"MKT"), *s.mkt);
        table.setInt(table.fieldByName(u"Sopra"), seconds(s.timeAboveS));
        table.setInt(table.fieldByName(u"Sotto"), seconds(s.timeBelowS));
        table.setInt(table.fieldByName(u"Allarmi"), s.alarms);
        table.setInt(table.fieldByName(u"Piu_Lungo"), seconds(s.longestAlarmS));
        if (s.firstAlarmAt) table.setFloat(table.fieldByName(u"Primo_Allarme"), *s.firstAlarmAt);
        table.post();
    };
    compartment("VANO A", e.a);
    if (e.b) compartment("VANO B", *e.b);
    sensor("TS1", e.monitor.ts1);
    table.post();
    sensor("TS2", e.monitor.ts2);
    table.post();
    table.first(); // the strip opens on its first sensor
}

std::unique_ptr<MemTable> makeGapTable(QObject *parent)
{
    return std::make_unique<MemTable>(QStringLiteral("cdsBuchi"),
                                      std::vector<FieldDef>{number("Da", FieldType::DateTime),
                                                            number("A", FieldType::DateTime),
                                                            number("Durata", FieldType::Integer)},
                                      parent);
}

// A gap from 10:00 to 10:12 becomes one row with Durata 720; without gaps the table is left empty.
void fillGapTable(MemTable &table, const Evidence &e)
{
    ViewsSuspended suspended(table);
    table.empty();
    const int fFrom = table.fieldByName(u"Da"), fTo = table.fieldByName(u"A"), fSeconds = table.fieldByName(u"Durata");
    for (const Gap &g : e.gaps) {
        table.append();
        table.setFloat(fFrom, g.from);
        table.setFloat(fTo, g.to);
        table.setInt(fSeconds, int32_t(std::clamp<int64_t>(g.seconds, INT32_MIN, INT32_MAX)));
        table.post();
    }
}

namespace {
QString shownTime(double v) { return dt::toDateTime(v).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }
} // namespace

QStringList timeWarningTexts(const TimeWarnings &w, const Translate &tr)
{
    QStringList out;
    if (w.zeroDate)
        out << translated(tr, "%1 letture con data nulla (30/12/1899), escluse dall'analisi").arg(w.zeroDate);
    if (w.backwards)
        out << translated(tr, "%1 letture con l'ora che torna indietro, la prima il %2")
                   .arg(w.backwards)
                   .arg(shownTime(*w.firstBackwardsAt));
    if (w.equal) out << translated(tr, "%1 letture con la stessa ora di un'altra").arg(w.equal);
    return out;
}

QStringList implausibleTexts(const Evidence &e, const Translate &tr)
{
    QStringList out;
    const auto sensor = [&](const char *name, const SensorStats &s) {
        if (!s.implausible) return;
        out << translated(tr, "%1: %2 letture non plausibili (fuori da -100..+150 °C), la prima il %3")
                   .arg(translated(tr, name))
                   .arg(s.implausible)
                   .arg(shownTime(*s.firstImplausibleAt));
    };
    sensor("VANO A", e.a);
    if (e.b) sensor("VANO B", *e.b);
    sensor("MONITOR TS1", e.monitor.ts1);
    sensor("MONITOR TS2", e.monitor.ts2);
    return out;
}

namespace {
// Checked by table name, so that a field called Durata in some other table is not taken for
// seconds.
bool isEvidenceTable(const MemTable &t)
{
    return t.name() == u"cdsEpisodi" || t.name() == u"cdsStatistiche" || t.name() == u"cdsBuchi";
}
} // namespace

bool isSecondsField(const MemTable &table, int field)
{
    return isEvidenceTable(table) && secondsFields().contains(table.field(field).name);
}

// Means are computed and can have many decimals. Min and Max are values taken from readings, so
// they are not included.
bool isMeanField(const MemTable &table, int field)
{
    return table.name() == u"cdsStatistiche" &&
           (table.field(field).name == u"Media" || table.field(field).name == u"MKT");
}

} // namespace gl::evidence
