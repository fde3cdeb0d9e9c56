#pragma once
// The command-line options that say what temperatures are judged by, shared
// by glacelog-cli's stats, episodes and fleet and by glacelog-report:
//   --limits-A LO:HI, --limits-B LO:HI   acceptance range (either side may be empty: ":8", "2:")
//   --warn-A LO:HI, --warn-B LO:HI       warning band
//   --delay-mode single|cumulative
//   --profile NAME                       an alarm profile of the reference database
// A profile comes first; the options given beside it replace its parts
// (--delay and --delay-mode its delays and modes too).
#include "Evidence.h"

#include <QString>
#include <functional>
#include <optional>

namespace gl::evidence {

class RuleArgs {
public:
    // Takes `option` when it is one of the above (value() gives its
    // argument) and returns true; false for any other. A value that is not
    // what the option takes throws UserError saying so.
    bool take(const QString &option, const std::function<QString()> &value);

    bool wantsProfile() const { return profile_.has_value(); }

    // The rules into `options`: the profile read from `refdb` (a missing file
    // is an error, never created; so is a profile of another name), then the
    // options given. `delayGiven`: --delay was on the command line. Throws UserError.
    void apply(EvidenceOptions &options, const QString &refdb, bool delayGiven) const;

private:
    std::optional<TemperatureRange> limits_[2], warn_[2];
    std::optional<DelayMode> mode_;
    std::optional<QString> profile_;
};

// "LO:HI" as a range, either side empty but not both; throws UserError
// naming `option` when the text is not one.
TemperatureRange parseTemperatureRange(const QString &text, const QString &option);

} // namespace gl::evidence
