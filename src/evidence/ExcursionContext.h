#pragma once
// What happened around an excursion: the door openings, blackouts and event
// codes, the data gaps and the configuration changes that overlap the time
// from a window before its start to its end. An auditor asks of every
// deviation what caused it; the controller's own log holds the answer beside
// the temperatures. The page "Episodi", glacelog-cli, the chart's read-out
// and the PDF report all show this one result.
#include "Evidence.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <vector>

namespace gl::evidence {

constexpr int64_t kDefaultContextS = 3600; // the window before an excursion's start

// One thing that may explain an excursion.
struct ContextItem {
    enum class Source : uint8_t { Episode, Gap, Change };
    Source source = Source::Episode;
    int index = 0;    // into Evidence::episodes, Evidence::gaps or the changes
    double start = 0; // Data; a change's `at`
    double end = 0;   // Data; a change's `at` again
};

struct ExcursionContext {
    int64_t windowS = kDefaultContextS;
    // Every door, blackout and event episode, gap and change, by start.
    std::vector<ContextItem> items;
    // The context of episode i of the evidence is refs[offsets[i] .. offsets[i + 1]),
    // indexes into items in time order; empty for the kinds that get none.
    std::vector<int> offsets;
    std::vector<int> refs;

    std::span<const int> of(size_t episode) const
    {
        if (episode + 1 >= offsets.size()) return {};
        return std::span<const int>(refs).subspan(size_t(offsets[episode]),
                                                  size_t(offsets[episode + 1] - offsets[episode]));
    }
};

// Whether an episode of this kind gets a context: the temperature kinds.
bool hasContext(EpisodeKind k);

// The context of every temperature episode of `e`: the items that overlap
// [its start - windowS, its end], both ends included. `changes` are those of
// e's readings (Evidence::changes).
ExcursionContext excursionContext(const Evidence &e, const std::vector<ConfigChange> &changes,
                                  int64_t windowS = kDefaultContextS);

// The name glacelog-cli prints: the episode's kind ("door_A", "blackout",
// ...), "gap" or "change".
QString contextKindName(const ContextItem &item, const Evidence &e);

// One item as a line of text: the label (through the dictionary), its start
// and its duration, "Blackout 02:10 (0:45:00)"; an event's codes after it,
// a change "Set point VANO A 02:10 (4.0 → 6.0)". The start is hh:mm (with
// `seconds` hh:mm:ss) when it lies on day `day` (a date of the log), else
// with its date.
struct ContextFormat {
    Translate translate; // none: Italian
    double day = -1;
    bool seconds = false;
};
QString contextText(const ContextItem &item, const Evidence &e, const std::vector<ConfigChange> &changes,
                    const ContextFormat &format);
// Every item of an episode's context, each as contextText, joined by "; ".
QString contextSummary(std::span<const int> refs, const ExcursionContext &c, const Evidence &e,
                       const std::vector<ConfigChange> &changes, const ContextFormat &format);

// The Italian label of a configuration field ("Set point VANO A", "Limite alto VANO A", ...).
QString configFieldLabel(const QString &field);

} // namespace gl::evidence
