#pragma once
// Evidence of a log: was the cabinet out of range, when, for how long and how
// badly. One pass over cdsLog, in its index order (`Data`, `Ora`, loading
// order), gives
// - episodes: maximal runs of consecutive readings with a door open, mains
//   absent, an event code set, or S1 above / below the configured limits;
// - statistics per compartment (min / max with their time, mean, mean
//   kinetic temperature, time above / below, alarms) and of the monitor's
//   TS1 / TS2;
// - data gaps: consecutive readings further apart than a threshold.
// The page "Episodi", glacelog-cli, the chart and the PDF report all read
// this one result.
//
// Times are cdsLog date-times (days since 30/12/1899, the time of day as the
// fraction); durations are whole seconds (rounded; dt::formatDuration shows
// them as h:mm:ss). A null field, or one the device file held as null (which
// cdsLog keeps as 0, marked: MemTable::isMissingAt), never satisfies a
// condition and never enters a statistic. Neither does a temperature outside
// kPlausibleMin .. kPlausibleMax (a probe fault or a sentinel such as -300 or
// 3276.7): it is counted apart, per sensor. Readings at the zero date-time (a
// null `Data`) are left out. Compartment-B values count only on readings
// that have compartment B (`address_B` exactly "02"). Limits that are equal,
// reversed or null mean "no limits configured": no excursion on that reading.
#include "EpisodeKinds.h"
#include "MemTable.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <compare>
#include <optional>
#include <vector>

namespace gl::evidence {

// Temperatures outside this range (degrees C, both included) are no readings.
constexpr double kPlausibleMin = -100.0;
constexpr double kPlausibleMax = 150.0;

// How a temperature episode becomes an alarm: `single`, when it lasts the
// delay on its own; `cumulative`, once the episodes of its kind (high_* or
// low_* of one compartment), added in start order, reach the delay: the one
// during which the sum reaches it and every later one.
enum class DelayMode : uint8_t { Single, Cumulative };
QString delayModeName(DelayMode m);                           // "single", "cumulative"
std::optional<DelayMode> delayModeFromName(QStringView name); // exact names above

// A range of temperatures (degrees C); either side may be open.
struct TemperatureRange {
    std::optional<double> low, high;
    bool operator==(const TemperatureRange &) const = default;
};

// How one compartment's S1 is judged.
struct CompartmentRule {
    // The acceptance range the user judges by: high_* / low_* are S1 strictly
    // above / below it. None: the limits the controller logged with each reading.
    std::optional<TemperatureRange> limits;
    // A warning band: warn_high_* / warn_low_* are S1 strictly above / below
    // it (readings beyond the acceptance range included); never alarms. None:
    // no warning kinds.
    std::optional<TemperatureRange> warn;
    // The compartment's own delay and mode (an alarm profile may give them);
    // none: the options' delayS / delayMode.
    std::optional<int64_t> delayS;
    std::optional<DelayMode> delayMode;
    bool operator==(const CompartmentRule &) const = default;
};

// What a compartment was judged by: the user's range, or the limits the
// controller logged (as in force at the compartment's first reading
// considered; they may change later, see Evidence::changes), the warning
// band, the delay and its mode.
struct LimitsInForce {
    bool user = false; // the options' acceptance range, not the log's limits
    std::optional<double> low, high, warnLow, warnHigh;
    int64_t delayS = 0;
    DelayMode delayMode = DelayMode::Single;
};

struct Episode {
    EpisodeKind kind = EpisodeKind::DoorA;
    double start = 0;       // Data of the run's first reading
    double end = 0;         // Data of the first reading after the run; of its last reading when open
    int64_t durationS = 0;  // end - start, whole seconds
    int readings = 0;       // length of the run
    bool open = false;      // the run reaches the last reading considered
    bool openStart = false; // the run begins on the first reading considered (it may have begun before)
    // high_*: maximum, low_*: minimum of the compartment's S1 over the run;
    // door_* / blackout: maximum S1 of the compartment (A for blackout);
    // nullopt for events, or when no reading of the run had an S1.
    std::optional<double> peak;
    std::vector<int32_t> codes; // events_*: distinct codes in order of first appearance
    bool alarm = false;         // high_* / low_*: an alarm under the delay and its mode (DelayMode)
    // Cumulative delay: on the episode during which its kind's sum reaches
    // the delay, the moment it does (start + what the sum still lacked).
    std::optional<double> alarmAt;
    // The run's first and last readings as positions in cdsLog's index order
    // at the time of the computation (MemTable::moveTo, MemTable::rowAt).
    int firstPos = -1;
    int lastPos = -1;
};

// A value and the Data of the first reading (in index order) that has it.
struct Extreme {
    double value = 0;
    double at = 0;
};

struct SensorStats {
    int readings = 0; // readings whose value is a plausible temperature (not null)
    std::optional<Extreme> min, max;
    std::optional<double> mean; // the plain mean of those readings
    int implausible = 0;        // values outside kPlausibleMin .. kPlausibleMax, left out
    std::optional<double> firstImplausibleAt;
};

struct CompartmentStats : SensorStats {
    // Mean kinetic temperature with dH/R = 10000 K, weighted by time:
    // 10000 / -ln(sum(w * exp(-10000 / (T + 273.15))) / sum(w)) - 273.15, in
    // degrees C. A reading's weight w is the time to the compartment's next
    // reading, at most the gap threshold; the last reading's is the median of
    // the others'. A single reading, or weights that are all 0: equal weights
    // (so readings at a steady pace give the plain MKT).
    std::optional<double> mkt;
    int64_t timeAboveS = 0;             // sum of the high_* durations, alarms or not
    int64_t timeBelowS = 0;             // sum of the low_* durations
    int alarms = 0;                     // high_* and low_* episodes that are alarms
    int64_t longestAlarmS = 0;          // 0 when there is none
    std::optional<double> firstAlarmAt; // start of the first alarm (cumulative: the moment the delay is reached)
    LimitsInForce limits;               // what the compartment was judged by
};

struct MonitorStats {
    SensorStats ts1, ts2;
};

// Two consecutive readings whose Data are more than the gap threshold apart.
struct Gap {
    double from = 0; // Data of the earlier reading
    double to = 0;   // Data of the later one
    int64_t seconds = 0;
};

struct EvidenceOptions {
    // Days, inclusive: readings with Data in [from 00:00, to + 1 day 00:00);
    // an absent bound leaves that side open.
    std::optional<QDate> from, to;
    int64_t delayS = 0; // a temperature episode shorter than this is no alarm (see DelayMode)
    int64_t gapS = 300; // readings further apart than this make a gap
    DelayMode delayMode = DelayMode::Single;
    CompartmentRule a, b; // compartments A and B
    QString profile;      // the alarm profile the rules come from; empty: none (for headers)

    const CompartmentRule &rule(bool compartmentB) const { return compartmentB ? b : a; }
    CompartmentRule &rule(bool compartmentB) { return compartmentB ? b : a; }
    int64_t delayOf(bool compartmentB) const { return rule(compartmentB).delayS.value_or(delayS); }
    DelayMode delayModeOf(bool compartmentB) const { return rule(compartmentB).delayMode.value_or(delayMode); }
    bool operator==(const EvidenceOptions &) const = default;
};

// A setting of the controller that differs from the reading before:
// setpoint, high_temp_lim, low_temp_lim (and their _B forms, between
// compartment-B readings). Nulls are passed over.
struct ConfigChange {
    double at = 0; // Data of the reading with the new value
    QString field; // "setpoint", "high_temp_lim", ..., "low_temp_lim_B"
    double from = 0, to = 0;
    int pos = -1; // the reading's position in cdsLog's index order (as Episode::firstPos)
};

struct Evidence {
    EvidenceOptions options;        // what it was computed with
    int records = 0;                // readings considered (after the range, without the zero date-time)
    std::optional<double> from, to; // Data of the first and last of them
    std::vector<Episode> episodes;  // by start, then by kind
    CompartmentStats a;
    std::optional<CompartmentStats> b; // nullopt without compartment-B readings
    MonitorStats monitor;
    std::vector<Gap> gaps;
    int64_t gapTotalS = 0;
    int64_t longestGapS = 0;
    std::vector<ConfigChange> changes; // in reading order
};

// The options' rules beyond range, delay and gap, as one line of text
// ("mode=cumulative A=2:8 warn_A=3:7 ..."); empty when every temperature is
// judged by the controller's limits with a single delay. Equal rules give
// equal texts (the fleet's cache keys its rows by them).
QString rulesText(const EvidenceOptions &options);

// Why a range of days cannot be taken (its first day after its last), as the
// command line says it; empty when it can.
QString rangeFault(const std::optional<QDate> &from, const std::optional<QDate> &to);

// The evidence of cdsLog (the 84-field log table) under `options`. Throws
// UserError when the table lacks one of the fields it reads.
Evidence computeEvidence(const MemTable &cdsLog, const EvidenceOptions &options = {});

// What the order of the loaded readings tells: readings at the zero
// date-time (a null `Data`, left out of the evidence), readings whose `Data`
// is earlier than the one loaded before (files in reading order, rows in `id`
// order: a clock set back, an hour repeated at the autumn change), and
// readings whose `Data` equals another's (next to each other in the index).
// Readings at the zero date-time count only as such.
struct TimeWarnings {
    int zeroDate = 0;
    int backwards = 0;
    std::optional<double> firstBackwardsAt; // Data of the first reading that goes back
    int equal = 0;
    bool any() const { return zeroDate || backwards || equal; }
};
TimeWarnings timeWarnings(const MemTable &cdsLog);

// Sets another alarm delay (and mode) on a computed result: the episodes'
// alarm flags and the alarm totals of both compartments follow, nothing else
// changes. The compartments' own delays (CompartmentRule) stay as they are.
void applyAlarmDelay(Evidence &e, int64_t delayS);
void applyAlarmDelay(Evidence &e, int64_t delayS, DelayMode mode);

} // namespace gl::evidence
