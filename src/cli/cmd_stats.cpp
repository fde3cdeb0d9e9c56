// glacelog-cli stats FOLDER [--from D] [--to D] [--delay S] [--gap S] [--refdb FILE]
//                  [--limits-A LO:HI] ... [--profile NAME]
// The statistics of FOLDER's readings as one JSON object: per compartment
// min / max with their time, mean, mean kinetic temperature, time above and
// below the limits, the alarms and the limits judged by; the monitor's TS1 /
// TS2; the data gaps; the changes of set point and limits.
#include "EvidenceArgs.h"

#include <cstdio>
#include <vector>

namespace gl::cli {
namespace {

void appendExtreme(std::string &o, const std::optional<evidence::Extreme> &x)
{
    if (!x) {
        o += "null";
        return;
    }
    o += "{\"value\": ";
    appendNumber(o, x->value);
    o += ", \"at\": ";
    appendTime(o, x->at);
    o += "}";
}

void appendSensor(std::string &o, const evidence::SensorStats &s)
{
    o += "\"readings\": " + std::to_string(s.readings) + ", \"min\": ";
    appendExtreme(o, s.min);
    o += ", \"max\": ";
    appendExtreme(o, s.max);
    o += ", \"mean\": ";
    appendNumber(o, s.mean);
    o += ", \"implausible\": " + std::to_string(s.implausible) + ", \"first_implausible_at\": ";
    appendTime(o, s.firstImplausibleAt);
}

// What the import and the order of the readings tell, as `summary` lists
// its warnings, then the time-order counts for a program to read.
void appendWarnings(std::string &o, const cabinet::Cabinet &cabinet)
{
    const QStringList texts = cabinet.warningTexts();
    const evidence::TimeWarnings w = evidence::timeWarnings(cabinet.log());
    o += "\"warnings\": [";
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i) o += ", ";
        appendJsonString(o, texts[i]);
    }
    o += "], \"time_order\": {\"zero_date\": " + std::to_string(w.zeroDate) +
         ", \"backwards\": " + std::to_string(w.backwards) + ", \"first_backwards_at\": ";
    appendTime(o, w.firstBackwardsAt);
    o += ", \"equal_times\": " + std::to_string(w.equal) + "}";
}

void appendCompartment(std::string &o, const evidence::CompartmentStats &s)
{
    o += "{";
    appendSensor(o, s);
    o += ", \"mkt\": ";
    appendNumber(o, s.mkt);
    o += ", \"time_above_s\": " + std::to_string(s.timeAboveS) + ", \"time_below_s\": " + std::to_string(s.timeBelowS) +
         ", \"alarms\": " + std::to_string(s.alarms) + ", \"longest_alarm_s\": " + std::to_string(s.longestAlarmS) +
         ", \"first_alarm_at\": ";
    appendTime(o, s.firstAlarmAt);
    const evidence::LimitsInForce &l = s.limits;
    o += std::string(", \"limits\": {\"source\": ") + (l.user ? "\"user\"" : "\"log\"");
    for (const auto &[name, value] :
         {std::pair{"low", l.low}, {"high", l.high}, {"warn_low", l.warnLow}, {"warn_high", l.warnHigh}}) {
        o += std::string(", \"") + name + "\": ";
        appendNumber(o, value);
    }
    o += ", \"delay_s\": " + std::to_string(l.delayS) + ", \"delay_mode\": ";
    appendJsonString(o, evidence::delayModeName(l.delayMode));
    o += "}}";
}

int runStats(const QStringList &args)
{
    const EvidenceArgs a =
        parseEvidenceArgs(args, true, [](const QString &, const std::function<QString()> &) { return false; });
    const auto cabinet = loadFolder(a.folder);
    cabinet->setEvidenceOptions(a.options);
    const evidence::Evidence &e = cabinet->evidence();

    std::string o = "{\"files\": [";
    for (qsizetype i = 0; i < cabinet->files().size(); ++i) {
        if (i) o += ", ";
        appendJsonString(o, cabinet->files()[i].name);
    }
    o += "], \"records\": " + std::to_string(e.records) + ", \"from\": ";
    appendTime(o, e.from);
    o += ", \"to\": ";
    appendTime(o, e.to);
    o += ", \"A\": ";
    appendCompartment(o, e.a);
    o += ", \"B\": ";
    if (e.b) appendCompartment(o, *e.b);
    else o += "null";
    o += ", \"monitor\": {\"TS1\": {";
    appendSensor(o, e.monitor.ts1);
    o += "}, \"TS2\": {";
    appendSensor(o, e.monitor.ts2);
    o += "}}, \"gaps\": " + std::to_string(e.gaps.size()) + ", \"gap_total_s\": " + std::to_string(e.gapTotalS) +
         ", \"longest_gap_s\": " + std::to_string(e.longestGapS) + ", \"gap_list\": [";
    for (size_t i = 0; i < e.gaps.size(); ++i) {
        o += i ? ", {\"from\": " : "{\"from\": ";
        appendTime(o, e.gaps[i].from);
        o += ", \"to\": ";
        appendTime(o, e.gaps[i].to);
        o += ", \"seconds\": " + std::to_string(e.gaps[i].seconds) + "}";
    }
    o += "], \"changes\": [";
    for (size_t i = 0; i < e.changes.size(); ++i) {
        o += i ? ", {" : "{";
        appendChangeFields(o, e.changes[i]);
        o += "}";
    }
    o += "], ";
    appendWarnings(o, *cabinet);
    o += "}\n";
    out().flush();
    std::fwrite(o.data(), 1, o.size(), stdout);
    std::fflush(stdout);
    return 0;
}

const CliRegistrar reg({QStringLiteral("stats"),
                        QStringLiteral("stats FOLDER [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--delay S] [--gap S] "
                                       "[--refdb FILE] ") +
                            ruleUsage(),
                        &runStats});

} // namespace
} // namespace gl::cli
