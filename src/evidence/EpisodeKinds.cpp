#include "EpisodeKinds.h"

#include "EpisodeSearch.h"

#include <array>

namespace gl::evidence {

namespace {

struct KindInfo {
    EpisodeKind kind;
    const char *name;             // glacelog-cli
    const char *label;            // Italian, UTF-8
    const char *search;           // the episode search's kind for the same field (nullptr: temperatures)
    const char *temperatureField; // temperatures: the sensor compared with the limits
    bool compartmentB;
};

constexpr std::array<KindInfo, kEpisodeKindCount> kKinds{{
    {EpisodeKind::DoorA, "door_A", "Porta VANO A", "door", nullptr, false},
    {EpisodeKind::DoorB, "door_B", "Porta VANO B", "door_B", nullptr, true},
    {EpisodeKind::Blackout, "blackout", "Blackout", "assenza_rete", nullptr, false},
    {EpisodeKind::EventsA, "events_A", "Eventi VANO A", "eventi_A", nullptr, false},
    {EpisodeKind::EventsB, "events_B", "Eventi VANO B", "eventi_B", nullptr, true},
    {EpisodeKind::EventsMonitor, "events_monitor", "Eventi MONITOR", "eventi_monitor", nullptr, false},
    {EpisodeKind::HighA, "high_A", "Sopra il limite VANO A", nullptr, "s1", false},
    {EpisodeKind::LowA, "low_A", "Sotto il limite VANO A", nullptr, "s1", false},
    {EpisodeKind::HighB, "high_B", "Sopra il limite VANO B", nullptr, "s1_B", true},
    {EpisodeKind::LowB, "low_B", "Sotto il limite VANO B", nullptr, "s1_B", true},
    {EpisodeKind::WarnHighA, "warn_high_A", "Sopra l'avviso VANO A", nullptr, "s1", false},
    {EpisodeKind::WarnLowA, "warn_low_A", "Sotto l'avviso VANO A", nullptr, "s1", false},
    {EpisodeKind::WarnHighB, "warn_high_B", "Sopra l'avviso VANO B", nullptr, "s1_B", true},
    {EpisodeKind::WarnLowB, "warn_low_B", "Sotto l'avviso VANO B", nullptr, "s1_B", true},
}};

const KindInfo &info(EpisodeKind k) { return kKinds[size_t(k)]; }

const devicelog::EpisodeKindInfo &searched(EpisodeKind k)
{
    return devicelog::episodeKind(QString::fromLatin1(info(k).search));
}

} // namespace

QString kindName(EpisodeKind k) { return QString::fromLatin1(info(k).name); }

std::optional<EpisodeKind> kindFromName(QStringView name)
{
    for (const KindInfo &k : kKinds)
        if (name == QLatin1String(k.name)) return k.kind;
    return std::nullopt;
}

QString kindLabel(EpisodeKind k) { return QString::fromUtf8(info(k).label); }

QString kindField(EpisodeKind k)
{
    if (isTemperatureKind(k)) return QString::fromLatin1(info(k).temperatureField);
    return QString::fromLatin1(searched(k).field);
}

QString searchKind(EpisodeKind k) { return isTemperatureKind(k) ? QString() : QString::fromLatin1(info(k).search); }

bool isTemperatureKind(EpisodeKind k) { return info(k).search == nullptr; }

bool isWarningKind(EpisodeKind k) { return k >= EpisodeKind::WarnHighA; }

bool isAlarmKind(EpisodeKind k) { return isTemperatureKind(k) && !isWarningKind(k); }

std::optional<int> alarmKindIndex(EpisodeKind k)
{
    if (!isAlarmKind(k)) return std::nullopt;
    return int(k) - int(EpisodeKind::HighA);
}

bool isLowKind(EpisodeKind k)
{
    return k == EpisodeKind::LowA || k == EpisodeKind::LowB || k == EpisodeKind::WarnLowA || k == EpisodeKind::WarnLowB;
}

bool isEventKind(EpisodeKind k)
{
    return k == EpisodeKind::EventsA || k == EpisodeKind::EventsB || k == EpisodeKind::EventsMonitor;
}

bool isCompartmentB(EpisodeKind k) { return info(k).compartmentB; }

QString eventFamily(EpisodeKind k)
{
    if (!isEventKind(k)) return {};
    return QString::fromLatin1(searched(k).family);
}

} // namespace gl::evidence
