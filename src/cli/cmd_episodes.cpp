// glacelog-cli episodes FOLDER [--from D] [--to D] [--delay S] [--kind K]... [--csv]
//                     [--context S] [--refdb FILE [--lang L]] [--limits-A LO:HI] ... [--profile NAME]
// The episodes of FOLDER's readings (doors, blackouts, events, excursions
// beyond the limits) with their durations, as a JSON array or as CSV; with a
// reference database, the decoded messages of the event codes too. In JSON
// every excursion carries its context: what else happened from S seconds
// before its start to its end.
#include "Errors.h"
#include "EventDecoding.h"
#include "EvidenceArgs.h"
#include "EpisodeNoteColumns.h"
#include "EvidenceTables.h"
#include "ExcursionContext.h"
#include "RecordArgs.h"
#include "RefStatements.h"

#include <QFileInfo>
#include <cmath>
#include <cstdio>

namespace gl::cli {

void appendEpisodeNoteJson(std::string &o, const record::Note *n); // cmd_note.cpp

namespace {

int runEpisodes(const QStringList &args)
{
    evidence::KindSet kinds{};
    bool anyKind = false, csv = false;
    QString refdb, lang;
    int64_t contextS = evidence::kDefaultContextS;
    const EvidenceArgs a =
        parseEvidenceArgs(args, false, [&](const QString &opt, const std::function<QString()> &value) {
            if (opt == u"--kind") {
                const auto k = evidence::kindFromName(value());
                if (!k) throw UsageError();
                kinds[size_t(*k)] = anyKind = true;
            } else if (opt == u"--csv") {
                csv = true;
            } else if (opt == u"--lang") {
                lang = value();
            } else if (opt == u"--context") {
                bool ok = false;
                contextS = value().toLongLong(&ok);
                if (!ok || contextS < 0) throw UsageError();
            } else {
                return false;
            }
            return true;
        });
    refdb = a.refdb;
    // Messages need both; the notes and a profile may come from --refdb alone.
    if (!lang.isEmpty() && refdb.isEmpty()) throw UsageError();
    if (!anyKind) kinds = evidence::allKinds();

    // A command line never creates a missing reference database.
    if (!refdb.isEmpty() && !QFileInfo(refdb).isFile())
        throw UserError(QStringLiteral("Reference database not found: %1").arg(refdb));
    const auto cabinet = loadFolder(a.folder);
    cabinet->setEvidenceOptions(a.options);
    const evidence::Evidence &e = cabinet->evidence();

    std::optional<sql::Connection> conn;
    std::optional<sql::Statement> qryCercaErrori;
    evidence::MessageLookup lookup;
    // The notes in force, from the reference database named or the one of the working directory.
    const QString notesFile = referenceFileOrDefault(refdb);
    const QString product = record::productKey(cabinet->productCode(), cabinet->folder());
    record::NotesInForce notes;
    if (QFileInfo(notesFile).isFile()) {
        const auto notesDb = openReferenceDb(notesFile);
        notes = record::NoteStore(*notesDb).inForce(product);
    }
    if (!lang.isEmpty()) {
        conn.emplace(QStringLiteral("SQLConnection"));
        refdb::setConnectionParams(*conn, refdb);
        qryCercaErrori.emplace(*conn, refdb::sqlCercaErrori());
        QHash<QPair<QString, int32_t>, QStringList> decoded;
        lookup = [&, decoded](const QString &family, int32_t code) mutable {
            const auto key = qMakePair(family, code);
            auto it = decoded.constFind(key);
            if (it == decoded.constEnd())
                it = decoded.insert(key, events::eventMessageList(*qryCercaErrori, lang, family, code));
            return *it;
        };
    }

    // The moment a cumulative delay is reached: a column of its own only then.
    const bool cumulative = a.options.delayModeOf(false) == evidence::DelayMode::Cumulative ||
                            a.options.delayModeOf(true) == evidence::DelayMode::Cumulative;
    std::string o;
    const std::vector<evidence::ConfigChange> changes = e.changes;
    const evidence::ExcursionContext context =
        csv ? evidence::ExcursionContext{} : evidence::excursionContext(e, changes, contextS);
    const auto appendMessages = [&](const QStringList &messages) {
        o += ", \"messages\": [";
        for (qsizetype i = 0; i < messages.size(); ++i) {
            if (i) o += ", ";
            appendJsonString(o, messages[i]);
        }
        o += "]";
    };
    const auto appendCodes = [&](const std::vector<int32_t> &codes) {
        o += ", \"codes\": [";
        for (size_t i = 0; i < codes.size(); ++i) o += (i ? ", " : "") + std::to_string(codes[i]);
        o += "]";
    };

    if (csv) {
        o += "kind,start,end,duration_s,readings,open,peak,codes,alarm,open_start";
        if (!lang.isEmpty()) o += ",messages";
        o += cumulative ? ",alarm_at\r\n" : "\r\n";
    } else {
        o += "[";
    }
    bool first = true;
    for (size_t index = 0; index < e.episodes.size(); ++index) {
        const evidence::Episode &ep = e.episodes[index];
        if (!kinds[size_t(ep.kind)]) continue;
        const bool temperature = evidence::isTemperatureKind(ep.kind), event = evidence::isEventKind(ep.kind);
        QStringList codes;
        for (int32_t c : ep.codes) codes << QString::number(c);
        const QStringList messages = evidence::episodeMessages(ep, lookup);
        if (csv) {
            o += evidence::kindName(ep.kind).toStdString() + ',';
            dt::appendIsoSeconds(o, ep.start);
            o += ',';
            dt::appendIsoSeconds(o, ep.end);
            o += ',' + std::to_string(ep.durationS) + ',' + std::to_string(ep.readings) + ',';
            o += ep.open ? "true," : "false,";
            if (ep.peak && std::isfinite(*ep.peak)) appendShortest(o, *ep.peak);
            o += ',';
            o += codes.join(u' ').toStdString();
            o += ',';
            if (temperature) o += ep.alarm ? "true" : "false";
            o += ep.openStart ? ",true" : ",false";
            if (!lang.isEmpty()) {
                o += ',';
                appendCsvField(o, messages.join(QStringLiteral("\n")).toUtf8());
            }
            if (cumulative) {
                o += ',';
                if (ep.alarmAt) dt::appendIsoSeconds(o, *ep.alarmAt);
            }
            o += "\r\n";
            continue;
        }
        o += first ? "\n" : ",\n";
        first = false;
        o += "{\"kind\": ";
        appendJsonString(o, evidence::kindName(ep.kind));
        o += ", \"start\": ";
        appendTime(o, ep.start);
        o += ", \"end\": ";
        appendTime(o, ep.end);
        o += ", \"duration_s\": " + std::to_string(ep.durationS) + ", \"readings\": " + std::to_string(ep.readings);
        o += std::string(", \"open\": ") + (ep.open ? "true" : "false");
        o += std::string(", \"open_start\": ") + (ep.openStart ? "true" : "false");
        if (event) {
            appendCodes(ep.codes);
        } else {
            o += ", \"peak\": ";
            appendNumber(o, ep.peak);
        }
        if (temperature) o += std::string(", \"alarm\": ") + (ep.alarm ? "true" : "false");
        if (ep.alarmAt) {
            o += ", \"alarm_at\": ";
            appendTime(o, ep.alarmAt);
        }
        if (!lang.isEmpty() && event) appendMessages(messages);
        if (evidence::hasContext(ep.kind)) {
            o += ", \"context\": [";
            bool firstItem = true;
            for (const int k : context.of(index)) {
                const evidence::ContextItem &item = context.items[size_t(k)];
                o += firstItem ? "{\"kind\": " : ", {\"kind\": ";
                firstItem = false;
                appendJsonString(o, evidence::contextKindName(item, e));
                if (item.source == evidence::ContextItem::Source::Change) {
                    o += ", ";
                    appendChangeFields(o, changes[size_t(item.index)]);
                } else {
                    o += ", \"start\": ";
                    appendTime(o, item.start);
                    o += ", \"end\": ";
                    appendTime(o, item.end);
                }
                if (item.source == evidence::ContextItem::Source::Episode) {
                    const evidence::Episode &other = e.episodes[size_t(item.index)];
                    if (evidence::isEventKind(other.kind)) {
                        appendCodes(other.codes);
                        if (!lang.isEmpty()) appendMessages(evidence::episodeMessages(other, lookup));
                    }
                }
                o += "}";
            }
            o += "]";
        }
        o += ", \"note\": ";
        appendEpisodeNoteJson(o, record::noteOf(notes, product, ep));
        o += "}";
    }
    if (!csv) o += first ? "]\n" : "\n]\n";
    out().flush();
    std::fwrite(o.data(), 1, o.size(), stdout);
    std::fflush(stdout);
    return 0;
}

const CliRegistrar
    reg({QStringLiteral("episodes"),
         QStringLiteral("episodes FOLDER [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--delay S] [--kind K]... "
                        "[--csv] [--context S] [--refdb FILE [--lang L]] ") +
             ruleUsage(),
         &runEpisodes});

} // namespace
} // namespace gl::cli
