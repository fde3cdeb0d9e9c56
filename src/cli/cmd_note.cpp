// glacelog-cli note FOLDER --kind K --start "YYYY-MM-DD HH:MM:SS" --by NAME [--cause T] [--action T]
//                  [--decision released|discarded|pending] [--supersedes ID [--withdraw]] [--refdb FILE]
//                  [--from D] [--to D] [--delay S] [the rules of `episodes`]
// glacelog-cli notes FOLDER [--refdb FILE] | notes --verify [--refdb FILE]
// What was done about an episode, kept in the reference database beside the
// other notes, and the notes in force of a cabinet; --verify checks that the
// whole chain of notes is as the program wrote it.
#include "EpisodeNoteColumns.h"
#include "EpisodeNotes.h"
#include "EvidenceArgs.h"
#include "ImportOutput.h"
#include "RecordArgs.h"
#include "ReportRegister.h"

namespace gl::cli {
namespace {

// One note as `notes` prints it, and as `episodes` prints an episode's `note`.
void appendNoteJson(std::string &o, const record::Note &n)
{
    o += "{\"id\": " + std::to_string(n.id) + ", \"kind\": ";
    appendJsonString(o, n.kind);
    o += ", \"start\": ";
    appendJsonString(o, n.start);
    o += ", \"cause\": ";
    appendJsonString(o, n.cause);
    o += ", \"action\": ";
    appendJsonString(o, n.action);
    o += ", \"decision\": ";
    if (n.decision == record::Decision::None) o += "null";
    else appendJsonString(o, record::decisionName(n.decision));
    o += ", \"by\": ";
    appendJsonString(o, n.by);
    o += ", \"at\": ";
    appendJsonString(o, n.at);
    o += "}";
}

int runNote(const QStringList &args)
{
    QString kind, start, by, cause, action;
    record::Decision decision = record::Decision::None;
    int64_t supersedes = 0;
    bool withdraw = false, haveBy = false;
    // The episodes are those `episodes` lists with the same options (range,
    // delay, the rules that make warning and excursion episodes).
    const EvidenceArgs ea =
        parseEvidenceArgs(args, false, [&](const QString &a, const std::function<QString()> &value) {
            if (a == u"--kind") kind = value();
            else if (a == u"--start") start = value();
            else if (a == u"--by") by = value(), haveBy = true;
            else if (a == u"--cause") cause = value();
            else if (a == u"--action") action = value();
            else if (a == u"--decision") {
                const QString d = value();
                const auto parsed = record::decisionFromName(d);
                if (!parsed || *parsed == record::Decision::None)
                    throw UsageError(QStringLiteral("--decision is released, discarded or pending, not '%1'").arg(d));
                decision = *parsed;
            } else if (a == u"--supersedes") {
                bool ok = false;
                supersedes = value().toLongLong(&ok);
                if (!ok || supersedes <= 0) throw UsageError(QStringLiteral("--supersedes takes a note's number"));
            } else if (a == u"--withdraw") withdraw = true;
            else return false;
            return true;
        });
    const QString &folder = ea.folder, &refdb = ea.refdb;
    if (kind.isEmpty() || start.isEmpty() || !haveBy) throw UsageError();
    if (by.trimmed().isEmpty()) throw UsageError(QStringLiteral("--by needs a name"));
    if (withdraw && supersedes == 0) throw UsageError(QStringLiteral("--withdraw needs --supersedes ID"));

    const auto conn = openReferenceDb(referenceFileOrDefault(refdb));
    const auto cabinet = loadFolder(folder);
    cabinet->setEvidenceOptions(ea.options);
    QString why;
    if (!record::findEpisode(cabinet->evidence(), kind, start, &why))
        throw UserError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), why));
    record::NoteStore store(*conn);
    record::NewNote n;
    n.key = {record::productKey(cabinet->productCode(), cabinet->folder()), kind, start};
    n.cause = cause;
    n.action = action;
    n.decision = decision;
    n.by = by;
    n.supersedes = supersedes;
    n.withdraw = withdraw;
    const record::Note written = store.add(n);
    out() << (withdraw ? "note " : "note ") << written.id
          << (withdraw             ? QStringLiteral(" withdraws note %1").arg(written.supersedes)
              : written.supersedes ? QStringLiteral(" supersedes note %1").arg(written.supersedes)
                                   : QStringLiteral(" added"))
          << "\n";
    return 0;
}

int runNotes(const QStringList &args)
{
    const RecordArgs ra = parseRecordArgs(args, u"--verify");
    const QString &folder = ra.operand, &refdb = ra.refdb;
    const bool verify = ra.flagGiven;
    if (verify == !folder.isEmpty()) throw UsageError(); // a folder, or --verify
    const auto conn = openReferenceDb(referenceFileOrDefault(refdb));
    record::NoteStore store(*conn);
    if (verify) {
        const record::ChainCheck c = record::verifyNotes(*conn);
        if (!c.intact()) {
            err() << "glacelog-cli: " << escapeControls(c.fault) << "\n";
            return 1;
        }
        out() << c.rows << (c.rows == 1 ? " note" : " notes") << ", chain intact\n";
        return 0;
    }
    const auto cabinet = loadFolder(folder);
    const record::NotesInForce notes = store.inForce(record::productKey(cabinet->productCode(), cabinet->folder()));
    // In the episodes' order: by start, then kind; a note's id breaks ties.
    std::vector<const record::Note *> list;
    for (const auto &[key, n] : notes) list.push_back(&n);
    std::sort(list.begin(), list.end(), [](const record::Note *a, const record::Note *b) {
        if (a->start != b->start) return a->start < b->start;
        const auto ka = evidence::kindFromName(a->kind), kb = evidence::kindFromName(b->kind);
        if (ka && kb && *ka != *kb) return *ka < *kb;
        return a->id < b->id;
    });
    std::string o = "[";
    for (size_t i = 0; i < list.size(); ++i) {
        o += i ? ",\n" : "\n";
        appendNoteJson(o, *list[i]);
    }
    o += list.empty() ? "]\n" : "\n]\n";
    writeOut(o);
    return 0;
}

const CliRegistrar regNote({QStringLiteral("note"),
                            QStringLiteral("note FOLDER --kind K --start \"YYYY-MM-DD HH:MM:SS\" --by NAME "
                                           "[--cause T] [--action T] [--decision released|discarded|pending] "
                                           "[--supersedes ID [--withdraw]] [--refdb FILE] [--from D] [--to D] "
                                           "[--delay S] ") +
                                ruleUsage(),
                            &runNote});
const CliRegistrar regNotes({QStringLiteral("notes"),
                             QStringLiteral("notes FOLDER [--refdb FILE] | notes --verify [--refdb FILE]"), &runNotes});

} // namespace

void appendEpisodeNoteJson(std::string &o, const record::Note *n)
{
    if (!n) o += "null";
    else appendNoteJson(o, *n);
}

} // namespace gl::cli
