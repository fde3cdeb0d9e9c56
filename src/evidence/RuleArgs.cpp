#include "RuleArgs.h"

#include "AlarmProfiles.h"
#include "Errors.h"
#include "RefStatements.h"
#include "Sqlite.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace gl::evidence {

TemperatureRange parseTemperatureRange(const QString &text, const QString &option)
{
    const auto fault = [&](const QString &why) {
        return UserError(QStringLiteral("%1 '%2': %3").arg(option, text.left(80), why));
    };
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0 || text.indexOf(u':', colon + 1) >= 0)
        throw fault(QStringLiteral("expected LO:HI in degrees C (either side may be empty: ':8', '2:')"));
    TemperatureRange r;
    const auto side = [&](QStringView part, const char *which) -> std::optional<double> {
        if (part.trimmed().isEmpty()) return std::nullopt;
        bool ok = false;
        const double v = part.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw fault(QStringLiteral("the %1 side '%2' is not a number").arg(QLatin1String(which), part));
        return v;
    };
    r.low = side(QStringView(text).left(colon), "low");
    r.high = side(QStringView(text).mid(colon + 1), "high");
    if (!r.low && !r.high) throw fault(QStringLiteral("give at least one side"));
    if (const QString p = rangeProblem(r); !p.isEmpty()) throw fault(p);
    return r;
}

bool RuleArgs::take(const QString &option, const std::function<QString()> &value)
{
    if (option == u"--limits-A" || option == u"--limits-B")
        limits_[option.endsWith(u'B')] = parseTemperatureRange(value(), option);
    else if (option == u"--warn-A" || option == u"--warn-B")
        warn_[option.endsWith(u'B')] = parseTemperatureRange(value(), option);
    else if (option == u"--delay-mode") {
        const QString v = value();
        mode_ = delayModeFromName(v);
        if (!mode_) throw UserError(QStringLiteral("--delay-mode '%1': expected single or cumulative").arg(v.left(80)));
    } else if (option == u"--profile") {
        profile_ = value();
        if (profile_->isEmpty()) throw UserError(QStringLiteral("--profile: give the profile's name"));
    } else return false;
    return true;
}

void RuleArgs::apply(EvidenceOptions &options, const QString &refdb, bool delayGiven) const
{
    if (profile_) {
        // A command line never creates a missing reference database, and only reads it.
        if (!QFileInfo(refdb).isFile()) throw UserError(QStringLiteral("Reference database not found: %1").arg(refdb));
        sql::Connection conn(QStringLiteral("SQLConnection"), sql::Connection::Mode::ReadOnly);
        refdb::setConnectionParams(conn, refdb);
        std::vector<AlarmProfile> profiles;
        try {
            profiles = readAlarmProfiles(conn);
        } catch (const UserError &e) {
            throw UserError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(refdb), e.text()));
        }
        const auto p = findAlarmProfile(profiles, *profile_);
        if (!p)
            throw UserError(QStringLiteral("%1: no alarm profile named '%2' (table %3)")
                                .arg(QDir::toNativeSeparators(refdb), *profile_, alarmProfileTable()));
        applyAlarmProfile(options, *p);
    }
    for (const bool b : {false, true}) {
        CompartmentRule &rule = options.rule(b);
        if (limits_[b]) rule.limits = limits_[b];
        if (warn_[b]) rule.warn = warn_[b];
        if (delayGiven) rule.delayS.reset();
        if (mode_) rule.delayMode.reset();
    }
    if (mode_) options.delayMode = *mode_;
}

} // namespace gl::evidence
