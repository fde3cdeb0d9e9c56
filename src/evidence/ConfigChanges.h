#pragma once
// The controller's configuration as the readings log it: every change of the
// set point or of a limit from one reading to the next, over the readings an
// evidence takes (its range, in index order). An auditor reads them beside an
// excursion: a limit moved, a set point raised the hour before.
#include "Evidence.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace gl::evidence {

struct ConfigChange {
    double at = 0; // Data of the first reading with the new value
    QString field; // "setpoint", "high_temp_lim", "low_temp_lim" and their "_B" fields
    double from = 0, to = 0;
};

// The fields whose changes are listed, compartment A's then B's.
const QStringList &configFields();

// Each field's changes between consecutive values: a null (or a value the
// device file held as null) is skipped, the first value sets no change, the
// "_B" fields count on compartment-B readings only. In time order (changes
// at one reading in the order of configFields()).
std::vector<ConfigChange> configChanges(const MemTable &cdsLog, const EvidenceOptions &options);

// The values in force at the start of the range: each field's first value
// (in index order, nulls skipped, the "_B" fields on compartment-B readings),
// in the order of configFields(); nullopt for a field without one.
using ConfigValues = std::array<std::optional<double>, 6>;
ConfigValues configAtStart(const MemTable &cdsLog, const EvidenceOptions &options);

} // namespace gl::evidence
