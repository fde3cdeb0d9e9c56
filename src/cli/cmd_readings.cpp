// glacelog-cli readings FOLDER: cdsLog after importing FOLDER, as CSV
// (RFC 4180) in index order, one row per reading after a header of the field names.
#include "Command.h"
#include "ImportOutput.h"

#include <cstdio>

namespace gl::cli {
namespace {

int runReadings(const QStringList &args)
{
    if (args.size() != 1) throw UsageError();
    const auto cabinet = loadFolder(args.first());
    MemTable &t = cabinet->log();
    std::string o;
    for (int fi = 0; fi < t.fieldCount(); ++fi) {
        if (fi) o += ',';
        appendCsvField(o, t.field(fi).name.toUtf8());
    }
    o += "\r\n";
    // Texts repeat on every row (product code, addresses): keep their UTF-8 at hand.
    QHash<QString, QByteArray> utf8;
    char num[32];
    for (int pos = 0; pos < t.recordCount(); ++pos) {
        const int row = t.rowAt(pos);
        for (int fi = 0; fi < t.fieldCount(); ++fi) {
            if (fi) o += ',';
            if (t.isNullAt(row, fi)) continue;
            switch (t.field(fi).type) {
            case FieldType::Integer: {
                const auto r = std::to_chars(num, num + sizeof num, t.intAt(row, fi));
                o.append(num, r.ptr);
                break;
            }
            case FieldType::DateTime:
            case FieldType::Date:
                dt::appendIsoText(o, t.floatAt(row, fi));
                break;
            case FieldType::Text: {
                const QString s = t.textAt(row, fi);
                auto it = utf8.constFind(s);
                if (it == utf8.constEnd()) it = utf8.insert(s, s.toUtf8());
                appendCsvField(o, *it);
                break;
            }
            default:
                appendShortest(o, t.floatAt(row, fi));
            }
        }
        o += "\r\n";
        if (o.size() > (1u << 20)) {
            writeOut(o);
            o.clear();
        }
    }
    writeOut(o);
    return 0;
}

const CliRegistrar reg({QStringLiteral("readings"), QStringLiteral("readings FOLDER"), &runReadings});

} // namespace
} // namespace gl::cli
