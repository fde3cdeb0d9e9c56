#pragma once
// The kinds of episode the evidence finds, and the one table that names
// them for every output: the name glacelog-cli prints and takes (`door_A`,
// `high_A`, ...), the Italian label the page, its XLSX and the report show
// ("Porta VANO A", "Sopra il limite VANO A", ...; through the translation
// dictionary like every other text of ours), the field of the reading and,
// for the six that the arrows of "Dati" also find, the search's own kind
// (whose field and message family are used as they are).
//
// The order of the enum is the order of the kinds everywhere: episodes that
// start together are listed in it, the kind box offers it, the CLI's kinds
// and the report's list follow it.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>

namespace gl::evidence {

enum class EpisodeKind : uint8_t {
    DoorA,         // door >= 1
    DoorB,         // compartment-B reading, door_B >= 1
    Blackout,      // assenza_rete >= 1
    EventsA,       // eventi_A >= 1
    EventsB,       // compartment-B reading, eventi_B >= 1
    EventsMonitor, // eventi_monitor >= 1
    HighA,         // s1 > high_temp_lim
    LowA,          // s1 < low_temp_lim
    HighB,         // compartment-B reading, s1_B > high_temp_lim_B
    LowB,          // compartment-B reading, s1_B < low_temp_lim_B
    WarnHighA,     // s1 above the warning band of an alarm profile (never an alarm)
    WarnLowA,      // s1 below it
    WarnHighB,     // compartment-B reading, s1_B above compartment B's warning band
    WarnLowB,      // below it
};
constexpr int kEpisodeKindCount = 14;

// "door_A", "door_B", "blackout", "events_A", "events_B", "events_monitor",
// "high_A", "low_A", "high_B", "low_B", "warn_high_A", "warn_low_A",
// "warn_high_B", "warn_low_B".
QString kindName(EpisodeKind k);
std::optional<EpisodeKind> kindFromName(QStringView name); // exact names above
// "Porta VANO A", "Porta VANO B", "Blackout", "Eventi VANO A", "Eventi VANO B",
// "Eventi MONITOR", "Sopra il limite VANO A", "Sotto il limite VANO A",
// "Sopra il limite VANO B", "Sotto il limite VANO B", "Sopra l'avviso VANO A",
// "Sotto l'avviso VANO A", "Sopra l'avviso VANO B", "Sotto l'avviso VANO B": Italian, to be passed
// through the dictionary before it is shown.
QString kindLabel(EpisodeKind k);
// The field of the reading the kind looks at ("door", ..., "s1", "s1_B").
QString kindField(EpisodeKind k);
// The episode search's kind ("door", "assenza_rete", "eventi_A", ...);
// empty for the temperature kinds, which the arrows do not find.
QString searchKind(EpisodeKind k);
bool isTemperatureKind(EpisodeKind k); // high_* / low_* / warn_*: S1 against a limit, a peak, an alarm flag
bool isWarningKind(EpisodeKind k);     // warn_*: never an alarm
bool isAlarmKind(EpisodeKind k);       // high_* / low_*: alarms, time above / below
// An alarm kind's place among the four, in the enum's order: high_A 0,
// low_A 1, high_B 2, low_B 3; none for every other kind.
std::optional<int> alarmKindIndex(EpisodeKind k);
constexpr int kAlarmKindCount = 4;
bool isLowKind(EpisodeKind k);      // low_* / warn_low_*: S1 below a limit (the peak is the lowest)
bool isEventKind(EpisodeKind k);    // events_*: codes instead of a peak
bool isCompartmentB(EpisodeKind k); // door_B, events_B, high_B, low_B
// Message family of an event kind's codes: "VANO" (A and B) or "MONITOR";
// empty for the other kinds.
QString eventFamily(EpisodeKind k);

// An Italian text of ours -> the text in the language shown.
using Translate = std::function<QString(const QString &)>;

// An Italian text of ours through `tr`; the text itself where there is none.
inline QString translated(const Translate &tr, const QString &italian) { return tr ? tr(italian) : italian; }
inline QString translated(const Translate &tr, const char *italian)
{
    return translated(tr, QString::fromUtf8(italian));
}

} // namespace gl::evidence
