// glacelog-cli summary FOLDER: what "Carica Letture" shows after importing
// FOLDER, as one JSON object.
#include "Command.h"
#include "DateTime.h"
#include "ImportOutput.h"

#include <cstdio>

namespace gl::cli {
namespace {

int runSummary(const QStringList &args)
{
    if (args.size() != 1) throw UsageError();
    const auto cabinet = loadFolder(args.first());
    const devicelog::ImportResult &r = cabinet->lastLoad();
    const devicelog::DateRange dates = devicelog::tailDateRange(cabinet->log());
    const auto day = [](double v) { return dt::toDate(v).toString(QStringLiteral("yyyy-MM-dd")); };

    std::string o = "{\"files\": [";
    for (qsizetype i = 0; i < r.files.size(); ++i) {
        if (i) o += ", ";
        appendJsonString(o, r.files[i]);
    }
    o += "], \"records\": " + std::to_string(cabinet->log().recordCount());
    o += std::string(", \"compartment_b\": ") + (r.compartmentBSeen ? "true" : "false");
    o += ", \"product_code\": ";
    appendJsonString(o, cabinet->productCode().value_or(QString()));
    o += ", \"date_from\": ";
    appendJsonString(o, day(dates.from));
    o += ", \"date_to\": ";
    appendJsonString(o, day(dates.to));
    const devicelog::EpisodeCounters &c = r.counters;
    o += ", \"counters\": {\"door_A\": " + std::to_string(c.doorA()) + ", \"door_B\": " + std::to_string(c.doorB()) +
         ", \"blackout\": " + std::to_string(c.blackout()) + ", \"events_A\": " + std::to_string(c.eventsA()) +
         ", \"events_monitor\": " + std::to_string(c.eventsMonitor()) +
         ", \"events_B\": " + std::to_string(c.eventsB()) + "}";
    o += ", \"labels\": {";
    bool firstLabel = true;
    for (const auto &[name, text] : devicelog::counterLabelTexts(c)) {
        if (!firstLabel) o += ", ";
        firstLabel = false;
        appendJsonString(o, name);
        o += ": ";
        appendJsonString(o, text);
    }
    o += "}, \"daily\": [";
    MemTable &mm = cabinet->minMax();
    for (int pos = 0; pos < mm.recordCount(); ++pos) {
        const int row = mm.rowAt(pos);
        o += pos ? ", {" : "{";
        for (int fi = 0; fi < mm.fieldCount(); ++fi) {
            if (fi) o += ", ";
            appendJsonString(o, mm.field(fi).name);
            o += ": ";
            if (mm.field(fi).isDateLike()) appendJsonString(o, day(mm.floatAt(row, fi)));
            else appendShortest(o, mm.floatAt(row, fi));
        }
        o += "}";
    }
    o += "], \"warnings\": [";
    for (qsizetype i = 0; i < cabinet->warnings().size(); ++i) {
        if (i) o += ", ";
        appendJsonString(o, cabinet->warnings()[i].text);
    }
    o += "]}\n";
    writeOut(o);
    return 0;
}

const CliRegistrar reg({QStringLiteral("summary"), QStringLiteral("summary FOLDER"), &runSummary});

} // namespace
} // namespace gl::cli
