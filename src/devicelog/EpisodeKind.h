#pragma once
// The six kinds of episode a reading can be part of: door A, door B, blackout,
// and the events of compartment A, the monitor board and compartment B. The
// order is that of the import's counters (EpisodeCounters indexes by it); the
// search finds a kind by its field name (episodeKind()).
#include <cstddef>
#include <cstdint>

namespace gl::devicelog {

enum class EpisodeKind { Door, DoorB, Blackout, EventsA, EventsMonitor, EventsB };

inline constexpr int kEpisodeKindCount = 6;

constexpr size_t indexOf(EpisodeKind k) { return size_t(k); }

// When a door, blackout or event field makes its reading part of an episode
// (for the counters, the search and the evidence alike): 1 or more. A
// negative event code (bit 31 set) is no event.
constexpr bool isEpisodeValue(int32_t v) { return v >= 1; }

} // namespace gl::devicelog
