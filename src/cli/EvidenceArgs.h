#pragma once
// What `episodes`, `stats` and `fleet` share: their options (FOLDER, --from,
// --to, --delay, --gap, --refdb, the rules that judge the temperatures and
// the command's own), and the text forms of the evidence.
#include "Command.h"
#include "Evidence.h"
#include "ImportOutput.h"
#include "RefStatements.h"
#include "RuleArgs.h"

#include <QDate>
#include <cmath>
#include <functional>
#include <optional>

namespace gl::cli {

struct EvidenceArgs {
    QString folder;
    evidence::EvidenceOptions options;
    QString refdb; // --refdb FILE; empty when not given
};

// Parses FOLDER and the shared options (--from, --to, --delay, --gap when
// `takesGap`, --refdb and the rules of RuleArgs: --limits-A ... --profile);
// `own(option, value)` gets every other option (value() takes its argument)
// and returns false for one it does not know. Any fault of the command line
// throws UsageError; a value the rules cannot take, or a profile that cannot
// be read, throws UserError.
inline EvidenceArgs parseEvidenceArgs(const QStringList &args, bool takesGap,
                                      const std::function<bool(const QString &, const std::function<QString()> &)> &own)
{
    EvidenceArgs r;
    evidence::RuleArgs rules;
    bool haveFolder = false, delayGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const std::function<QString()> value = [&]() -> QString {
            if (i + 1 >= args.size()) throw UsageError();
            return args[++i];
        };
        const auto day = [&]() {
            const QDate d = QDate::fromString(value(), Qt::ISODate);
            if (!d.isValid()) throw UsageError();
            return d;
        };
        const auto seconds = [&]() {
            bool ok = false;
            const qlonglong s = value().toLongLong(&ok);
            if (!ok || s < 0) throw UsageError();
            return int64_t(s);
        };
        if (a == u"--from") r.options.from = day();
        else if (a == u"--to") r.options.to = day();
        else if (a == u"--delay") r.options.delayS = seconds(), delayGiven = true;
        else if (takesGap && a == u"--gap") r.options.gapS = seconds();
        else if (a == u"--refdb") r.refdb = value();
        else if (rules.take(a, value)) continue;
        else if (a.startsWith(u"--")) {
            if (!own(a, value)) throw UsageError();
        } else if (!haveFolder) r.folder = a, haveFolder = true;
        else throw UsageError();
    }
    if (!haveFolder) throw UsageError();
    if (const QString fault = evidence::rangeFault(r.options.from, r.options.to); !fault.isEmpty())
        throw UsageError(fault);
    rules.apply(r.options, r.refdb.isEmpty() ? QString::fromLatin1(refdb::kReferenceFile) : r.refdb, delayGiven);
    return r;
}

// The rules' part of a usage line.
inline QString ruleUsage()
{
    return QStringLiteral("[--limits-A LO:HI] [--limits-B LO:HI] [--warn-A LO:HI] [--warn-B LO:HI] "
                          "[--delay-mode single|cumulative] [--profile NAME]");
}

// A date-time of the log as ISO text in whole seconds, or null.
inline void appendTime(std::string &o, const std::optional<double> &t)
{
    if (!t) {
        o += "null";
        return;
    }
    o += '"';
    dt::appendIsoSeconds(o, *t);
    o += '"';
}

// A figure, or null when it has none (JSON has no infinity and no NaN).
inline void appendNumber(std::string &o, const std::optional<double> &v)
{
    if (v && std::isfinite(*v)) appendShortest(o, *v);
    else o += "null";
}

// A configuration change's members: "at": ..., "field": ..., "from": ..., "to": ...
inline void appendChangeFields(std::string &o, const evidence::ConfigChange &c)
{
    o += "\"at\": ";
    appendTime(o, c.at);
    o += ", \"field\": ";
    appendJsonString(o, c.field);
    o += ", \"from\": ";
    appendNumber(o, c.from);
    o += ", \"to\": ";
    appendNumber(o, c.to);
}

} // namespace gl::cli
