// glacelog-cli fleet ROOT [--from D] [--to D] [--delay S] [--gap S] [--jobs N]
//                   [--csv | --jsonl] [--shard I/N] [--refdb FILE]
// One row per cabinet folder under ROOT: the figures `stats` prints for it,
// cut down to what says whether it needs a visit, and a verdict. Cabinets
// whose files did not change since the last run come from the cache.
#include "Errors.h"
#include "EvidenceArgs.h"
#include "FleetRun.h"
#include "FleetSites.h"
#include "ProgressLine.h"
#include "SiteList.h"
#include "Sqlite.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <cstdio>
#include <map>

namespace gl::cli {
namespace {

enum class Format { Json, JsonLines, Csv };

void appendInt(std::string &o, const std::optional<int64_t> &v)
{
    if (v) o += std::to_string(*v);
    else o += "null";
}

void appendCompartment(std::string &o, const fleet::CompartmentFigures &c)
{
    o += "{\"alarms\": " + std::to_string(c.alarms) + ", \"time_above_s\": " + std::to_string(c.timeAboveS) +
         ", \"time_below_s\": " + std::to_string(c.timeBelowS) +
         ", \"longest_alarm_s\": " + std::to_string(c.longestAlarmS) + ", \"first_alarm_at\": ";
    appendTime(o, c.firstAlarmAt);
    o += ", \"mkt\": ";
    appendNumber(o, c.mkt);
    o += ", \"min\": ";
    appendNumber(o, c.min);
    o += ", \"max\": ";
    appendNumber(o, c.max);
    o += "}";
}

void appendOptionalString(std::string &o, const std::optional<QString> &s)
{
    if (s) appendJsonString(o, *s);
    else o += "null";
}

std::string rowJson(const fleet::FleetRow &row, const std::optional<QString> &site, double now)
{
    std::string o = "{\"folder\": ";
    appendJsonString(o, row.folder);
    o += ", \"site\": ";
    appendOptionalString(o, site);
    if (!row.ok()) {
        o += ", \"error\": ";
        appendJsonString(o, row.error);
    } else {
        const fleet::CabinetFigures &f = row.figures;
        o += ", \"product_code\": ";
        appendOptionalString(o, f.productCode);
        o += ", \"files\": [";
        for (qsizetype i = 0; i < f.files.size(); ++i) {
            if (i) o += ", ";
            appendJsonString(o, f.files[i]);
        }
        o += "], \"records\": " + std::to_string(f.records) + ", \"from\": ";
        appendTime(o, f.from);
        o += ", \"to\": ";
        appendTime(o, f.to);
        o += ", \"last_reading_age_s\": ";
        appendInt(o, fleet::lastReadingAgeS(f, now));
        o += ", \"gaps\": " + std::to_string(f.gaps) + ", \"gap_total_s\": " + std::to_string(f.gapTotalS) +
             ", \"implausible\": " + std::to_string(f.implausible) + ", \"warnings\": " + std::to_string(f.warnings) +
             ", \"A\": ";
        appendCompartment(o, f.a);
        o += ", \"B\": ";
        if (f.b) appendCompartment(o, *f.b);
        else o += "null";
        o += ", \"blackouts\": " + std::to_string(f.blackouts);
    }
    o += ", \"verdict\": \"" + fleet::verdictName(fleet::verdictOf(row, now)).toStdString() + "\"}";
    return o;
}

const char *const kCsvHeader =
    "folder,site,product_code,files,records,from,to,last_reading_age_s,gaps,gap_total_s,implausible,warnings,"
    "A_alarms,A_time_above_s,A_time_below_s,A_longest_alarm_s,A_first_alarm_at,A_mkt,A_min,A_max,"
    "B_alarms,B_time_above_s,B_time_below_s,B_longest_alarm_s,B_first_alarm_at,B_mkt,B_min,B_max,"
    "blackouts,verdict,error\r\n";

std::string rowCsv(const fleet::FleetRow &row, const std::optional<QString> &site, double now)
{
    std::string o;
    const auto field = [&](const std::string &s) {
        if (!o.empty()) o += ',';
        o += s;
    };
    const auto text = [&](const std::optional<QString> &s) {
        if (!o.empty()) o += ',';
        if (s) appendCsvField(o, s->toUtf8());
    };
    const auto number = [&](const std::optional<double> &v) {
        std::string s;
        if (v) appendShortest(s, *v);
        field(s);
    };
    const auto time = [&](const std::optional<double> &t) {
        std::string s;
        if (t) dt::appendIsoText(s, *t);
        field(s);
    };
    const auto integer = [&](const std::optional<int64_t> &v) { field(v ? std::to_string(*v) : std::string()); };
    const auto compartment = [&](const std::optional<fleet::CompartmentFigures> &c) {
        integer(c ? std::optional<int64_t>(c->alarms) : std::nullopt);
        integer(c ? std::optional<int64_t>(c->timeAboveS) : std::nullopt);
        integer(c ? std::optional<int64_t>(c->timeBelowS) : std::nullopt);
        integer(c ? std::optional<int64_t>(c->longestAlarmS) : std::nullopt);
        time(c ? c->firstAlarmAt : std::nullopt);
        number(c ? c->mkt : std::nullopt);
        number(c ? c->min : std::nullopt);
        number(c ? c->max : std::nullopt);
    };
    appendCsvField(o, row.folder.toUtf8());
    if (o.empty()) o = "\"\"";
    text(site);
    const bool ok = row.ok();
    const fleet::CabinetFigures &f = row.figures;
    const auto whenOk = [&](int64_t v) { return ok ? std::optional<int64_t>(v) : std::nullopt; };
    text(ok ? f.productCode : std::nullopt);
    text(ok ? std::optional(f.files.join(QLatin1Char(' '))) : std::nullopt); // names, as `episodes` joins codes
    integer(whenOk(f.records));
    time(ok ? f.from : std::nullopt);
    time(ok ? f.to : std::nullopt);
    integer(ok ? fleet::lastReadingAgeS(f, now) : std::nullopt);
    integer(whenOk(f.gaps));
    integer(whenOk(f.gapTotalS));
    integer(whenOk(f.implausible));
    integer(whenOk(f.warnings));
    compartment(ok ? std::optional(f.a) : std::nullopt);
    compartment(ok ? f.b : std::nullopt);
    integer(whenOk(f.blackouts));
    field(fleet::verdictName(fleet::verdictOf(row, now)).toStdString());
    text(ok ? std::nullopt : std::optional(row.error));
    o += "\r\n";
    return o;
}

// Site names by folder, from the `ftp` table of the reference database (read only).
QHash<QString, QString> sitesOf(const QString &refdb)
{
    if (!QFileInfo(refdb).isFile()) throw UserError(QStringLiteral("reference database not found: %1").arg(refdb));
    sql::Connection conn(QStringLiteral("SQLConnection"), sql::Connection::Mode::ReadOnly);
    conn.params() = {QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + refdb};
    auto cdsFTP = remote::makeFtpTable();
    sql::TableReader tbFTP(conn, QStringLiteral("ftp"), QStringLiteral("ID"));
    remote::fillSiteTable(*cdsFTP, tbFTP);
    return fleet::sitesByFolder(*cdsFTP);
}

int runFleet(const QStringList &args)
{
    Format format = Format::Json;
    int jobs = 0, shardIndex = 0, shardCount = 1;
    bool formatGiven = false;
    const EvidenceArgs a =
        parseEvidenceArgs(args, true, [&](const QString &opt, const std::function<QString()> &value) {
            if (opt == u"--csv" || opt == u"--jsonl") {
                if (formatGiven) throw UsageError();
                formatGiven = true;
                format = opt == u"--csv" ? Format::Csv : Format::JsonLines;
            } else if (opt == u"--jobs") {
                bool ok = false;
                jobs = value().toInt(&ok);
                if (!ok || jobs < 1) throw UsageError();
            } else if (opt == u"--shard") {
                static const QRegularExpression re(QStringLiteral("^(\\d+)/(\\d+)$"));
                const auto m = re.match(value());
                if (!m.hasMatch()) throw UsageError();
                shardIndex = m.captured(1).toInt();
                shardCount = m.captured(2).toInt();
                if (shardCount < 1 || shardIndex >= shardCount) throw UsageError();
            } else {
                return false;
            }
            return true;
        });
    const QString refdb = a.refdb;

    const QHash<QString, QString> sites = refdb.isEmpty() ? QHash<QString, QString>() : sitesOf(refdb);
    const QStringList folders = fleet::shardOf(fleet::cabinetFolders(a.folder), shardIndex, shardCount);
    fleet::FleetCache cache;
    fleet::FleetRunOptions run;
    run.evidence = a.options;
    run.jobs = jobs;
    run.cache = &cache;
    const double now = fleet::nowAsLogTime();
    const auto siteOf = [&](const fleet::FleetRow &row) -> std::optional<QString> {
        const auto it = sites.constFind(row.folder);
        if (it == sites.cend()) return std::nullopt;
        return *it;
    };

    out().flush();
    bool anyError = false;
    std::map<int, std::string> lines; // by position, for the formats printed whole at the end
    std::atomic<bool> stop{false};
    std::optional<UserError> writeFailed;
    run.cancel = &stop;
    int finished = 0; // the rows come one call at a time
    const auto shownDone = [&] {
        showProgress(QStringLiteral("fleet: %1 of %2 cabinets").arg(++finished).arg(folders.size()));
    };
    const ProgressErased erased;
    fleet::runFleet(a.folder, folders, run, [&](int position, const fleet::FleetRow &row) {
        anyError |= !row.ok();
        if (format != Format::JsonLines) {
            lines[position] = format == Format::Csv ? rowCsv(row, siteOf(row), now) : rowJson(row, siteOf(row), now);
            shownDone();
            return;
        }
        // Each line as soon as its cabinet is done (writeOut erases the
        // progress line first); a closed pipe ends the run.
        try {
            if (!writeFailed) writeOut(rowJson(row, siteOf(row), now) + "\n");
            if (std::fflush(stdout) != 0) throw UserError(QStringLiteral("cannot write the output"));
        } catch (const UserError &e) {
            if (!writeFailed) writeFailed = e;
            stop = true;
        }
        shownDone();
    });
    clearProgress();
    if (writeFailed) throw *writeFailed;
    try {
        cache.save();
    } catch (const UserError &e) {
        err() << "glacelog-cli: warning: " << escapeControls(e.text()) << "\n";
        err().flush();
    }
    if (format == Format::Csv) {
        std::string o = kCsvHeader;
        for (const auto &[i, line] : lines) o += line;
        writeOut(o);
    } else if (format == Format::Json) {
        std::string o = "[";
        for (const auto &[i, line] : lines) o += (i == lines.begin()->first ? "\n  " : ",\n  ") + line;
        o += lines.empty() ? "]\n" : "\n]\n";
        writeOut(o);
    }
    return anyError ? 1 : 0;
}

const CliRegistrar reg({QStringLiteral("fleet"),
                        QStringLiteral("fleet ROOT [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--delay S] [--gap S] "
                                       "[--jobs N] [--csv | --jsonl] [--shard I/N] [--refdb FILE] ") +
                            ruleUsage(),
                        &runFleet});

} // namespace
} // namespace gl::cli
