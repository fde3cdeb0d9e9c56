#pragma once
// What the import commands of glacelog-cli share: running the window's import
// on a folder, and the text forms of values in JSON and CSV.
#include "Command.h"
#include "Errors.h"
#include "FileListing.h"
#include "LogImport.h"
#include "LogTable.h"

#include <QDir>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace gl::cli {

struct LoadedFolder {
    std::unique_ptr<MemTable> log = devicelog::makeLogTable();
    std::unique_ptr<MemTable> minMax = devicelog::makeMinMaxTable();
    devicelog::ImportResult result;
};

// Imports FOLDER as "Carica Letture" does; an import error is this command's
// error, as is a folder without log files. What was read, but not whole, is
// said on stderr (and the command goes on).
inline LoadedFolder loadFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        throw UserError(QStringLiteral("%1: no such folder").arg(QDir::toNativeSeparators(folder)));
    devicelog::requireLogFiles(folder);
    LoadedFolder f;
    f.result = devicelog::importFolder(folder, *f.log, *f.minMax);
    if (!f.result.ok()) throw UserError(f.result.error);
    for (const auto &w : f.result.warnings) err() << "glacelog-cli: warning: " << escapeControls(w.text) << "\n";
    err().flush();
    return f;
}

// The shortest decimal text that reads back as the same double.
inline void appendShortest(std::string &out, double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// `dt::toIsoText` without a QDateTime per value (a million rows): the
// same rounding to the millisecond and the same text.
inline void appendIsoDateTime(std::string &out, double v)
{
    double day = std::floor(v);
    long long ms = std::llround((v - day) * 86400000.0);
    if (ms >= 86400000) {
        day += 1;
        ms -= 86400000;
    }
    // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
    const long long z = (long long)day - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = (long long)yoe + era * 400 + (m <= 2);
    char buf[40];
    const int h = int(ms / 3600000), mi = int(ms / 60000 % 60), s = int(ms / 1000 % 60), f = int(ms % 1000);
    const int n = f ? std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02d:%02d:%02d.%03d", y, m, d, h, mi, s, f)
                    : std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02d:%02d:%02d", y, m, d, h, mi, s);
    out.append(buf, size_t(n));
}

inline void appendJsonString(std::string &out, const QString &s)
{
    const QByteArray u = s.toUtf8();
    out += '"';
    for (const char c : u) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(c));
                out += esc;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// One CSV field (RFC 4180): quoted when it holds a comma, a quote or a line break.
inline void appendCsvField(std::string &out, const QByteArray &u)
{
    if (u.indexOf(',') < 0 && u.indexOf('"') < 0 && u.indexOf('\n') < 0 && u.indexOf('\r') < 0) {
        out.append(u.constData(), size_t(u.size()));
        return;
    }
    out += '"';
    for (const char c : u) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

} // namespace gl::cli
