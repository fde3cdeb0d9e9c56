#pragma once
// Alarm profiles: named rules to judge a cabinet by (a medicine's 2-8 °C, a
// frozen food's -18 °C), kept in the reference database's table
// `profili_allarme`, one row a profile. Per compartment (A, B) a row holds
// the acceptance range (Min_A / Max_A; both empty: the limits the controller
// logged), the warning band (Avviso_Min_A / Avviso_Max_A; both empty: none),
// the alarm delay in seconds (Ritardo_A; empty: the delay chosen beside) and
// its mode (Modo_Ritardo_A, "single" or "cumulative"; empty: the mode chosen
// beside). "Episodi" offers them, glacelog-cli takes one by name.
//
// The file comes from anyone: a value that is not what its column means
// makes the profile unusable, and the profile says why (`problem`).
#include "Evidence.h"
#include "Sqlite.h"

#include <QString>
#include <optional>
#include <vector>

namespace gl::evidence {

struct AlarmProfile {
    int64_t id = 0;
    QString name;
    CompartmentRule a, b;
    QString problem; // why it cannot be used; empty when it can
};

// The table's name (its statement: refdb::sqlCreoTabellaProfili).
QString alarmProfileTable(); // "profili_allarme"

// Every profile of the table, in ID order; none when the file has no such
// table. Throws UserError with the database's text for any other fault.
std::vector<AlarmProfile> readAlarmProfiles(sql::Connection &conn);

// The profile of that name (exact, the first in ID order), or nullopt.
std::optional<AlarmProfile> findAlarmProfile(const std::vector<AlarmProfile> &profiles, const QString &name);

// The options judged by the profile: its rules for A and B, its name. Throws
// UserError with the profile's problem when it has one.
void applyAlarmProfile(EvidenceOptions &options, const AlarmProfile &profile);

// The options' rules put back to the controller's limits ("Limiti del controllore").
void clearAlarmProfile(EvidenceOptions &options);

// Why a range of temperatures cannot be judged by (its low side not below
// its high side, a side that is no finite number); empty when it can.
QString rangeProblem(const TemperatureRange &r);

} // namespace gl::evidence
