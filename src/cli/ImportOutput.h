#pragma once
// What the import commands of glacelog-cli share: loading a folder as the
// window does, and the text forms of values in JSON and CSV.
#include "CabinetLoad.h"
#include "Command.h"
#include "DateTime.h"
#include "LogImport.h"
#include "ProgressLine.h"

#include <QDir>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace gl::cli {

// FOLDER loaded as "Carica Letture" loads it (loadCabinet): an import error,
// or a folder without log files, is this command's error; what was read,
// but not whole, is said on stderr (and the command goes on). On a terminal
// the files read so far are shown on the progress line meanwhile.
inline std::unique_ptr<cabinet::Cabinet> loadFolder(const QString &folder)
{
    cabinet::LoadOptions options = cabinet::commandLineLoad(err());
    const auto files = std::make_shared<int>(0);
    options.progress.begin = [files](int maximum) { *files = maximum; };
    options.progress.advance = [files, folder](int position) {
        showProgress(QStringLiteral("loading %1: file %2 of %3")
                         .arg(QDir::toNativeSeparators(folder))
                         .arg(position)
                         .arg(*files));
    };
    options.warned = [printed = std::move(options.warned)](const devicelog::ImportWarning &w) {
        clearProgress();
        printed(w);
    };
    const ProgressErased erased;
    return cabinet::loadCabinet(folder, options);
}

// The shortest decimal text that reads back as the same double.
inline void appendShortest(std::string &out, double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

inline void appendJsonString(std::string &out, const QString &s)
{
    const QByteArray u = s.toUtf8();
    out += '"';
    for (const char c : u) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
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
