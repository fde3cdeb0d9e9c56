#pragma once
// One cabinet of a fleet at a glance: the figures of `glacelog-cli stats` for
// its folder, cut down to what tells whether it needs a visit, and the verdict.
#include "Cabinet.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace gl::fleet {

struct CompartmentFigures {
    int alarms = 0;
    int64_t timeAboveS = 0;
    int64_t timeBelowS = 0;
    int64_t longestAlarmS = 0;
    std::optional<double> firstAlarmAt;
    std::optional<double> mkt, min, max;
};

// What a cabinet's files and the options decide (and the cache keeps): the
// time of day the row is shown at plays no part here.
struct CabinetFigures {
    std::optional<QString> productCode; // none when no file was read
    QStringList files;                  // read to their end, in reading order (as `stats` lists them)
    int records = 0;
    std::optional<double> from, to; // Data of the first and last reading considered
    int gaps = 0;
    int64_t gapTotalS = 0;
    int implausible = 0;
    int warnings = 0;
    CompartmentFigures a;
    std::optional<CompartmentFigures> b; // none without compartment-B readings
    int blackouts = 0;                   // blackout episodes
};

enum class Verdict { Ok, Warning, Alarm, Error };
QString verdictName(Verdict v); // "ok", "warning", "alarm", "error"

struct FleetRow {
    QString folder; // the cabinet's folder name under the root
    QString path;   // the whole path of that folder
    QString error;  // why it could not be read; empty when it was
    CabinetFigures figures;
    bool ok() const { return error.isEmpty(); }
};

// A loaded cabinet's row, from the statistics `stats` prints for it (the
// cabinet's evidence under its evidence settings).
CabinetFigures figuresOf(const cabinet::Cabinet &c);
// The same of a cabinet's evidence, the files read, the product code and
// the number of warnings `stats` lists.
CabinetFigures figuresOf(const evidence::Evidence &e, const QStringList &files, const QString &productCode,
                         int warnings);

// Loads the cabinet folder `path`, sums it up and lets it go: the tables live
// only inside this call, on the calling thread. An error is the row's error.
FleetRow summariseCabinet(const QString &path, const evidence::EvidenceOptions &options);

// Seconds from the last reading to `now` (a cdsLog date-time); none without readings.
std::optional<int64_t> lastReadingAgeS(const CabinetFigures &f, double now);
// The cdsLog date-time of this moment (local wall-clock).
double nowAsLogTime();

// "alarm" when a compartment had an alarm; else "warning" when gaps cover
// more than 1 % of the span, when readings were implausible, the import
// warned, the last reading is older than two days or there is none; else "ok".
Verdict verdictOf(const FleetRow &row, double now);

} // namespace gl::fleet
