#pragma once
// The demo workspace: a reference database with a few sample rows and a
// folder of device logs of a two-compartment cabinet, written with the same
// DeviceLogWriter the tests use.
#include <QDate>
#include <QString>
#include <QStringList>

namespace gl::devicelog {

struct DemoLogOptions {
    QDate firstDay = QDate(2025, 11, 3); // readings start at midnight of this day
    int days = 7;
    int files = 3; // logdb1.db ... logdbN.db, consecutive stretches
    int stepSeconds = 30;
};

// What the demo logs hold, for the caller's message and the tests.
struct DemoLogSummary {
    QStringList files; // full paths, in the order written
    int readings = 0;
    int doorOpeningsA = 0, doorOpeningsB = 0; // episodes, not readings
    int blackouts = 0;
    int eventEpisodesA = 0, eventEpisodesMonitor = 0;
};

// Writes `folder`/logdb1.db ... (the folder is created; files of those names
// already there are replaced).
DemoLogSummary writeDemoLogs(const QString &folder, const DemoLogOptions &options = {});

// Creates the reference database `path` from the built-in schema with sample
// rows: event messages for "VANO" and "MONITOR" in Italian and English, a few
// translations and one SFTP site on 127.0.0.1. An existing file is an error.
void writeDemoReferenceDb(const QString &path);

// The whole workspace: `dir`/logs/logdb*.db, then `dir`/Glacelog.db (last, so
// a workspace with a Glacelog.db is complete). Refuses a `dir` that already
// has a Glacelog.db.
DemoLogSummary createDemoWorkspace(const QString &dir, const DemoLogOptions &options = {});

} // namespace gl::devicelog
