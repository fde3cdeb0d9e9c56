#include "LogImport.h"

#include "Errors.h"
#include "FileListing.h"
#include "ReadingCopy.h"

#include <QDir>
#include <QFileInfo>

namespace gl::devicelog {

ViewsSuspended::ViewsSuspended(std::initializer_list<MemTable *> tables) : tables_(tables)
{
    for (MemTable *t : tables_) t->disableControls();
}

void ViewsSuspended::resume()
{
    for (MemTable *t : tables_) t->enableControls();
    tables_.clear();
}

namespace {

// Reads one device file into `log`; returns the `prod_code` of its last row.
QString readFile(const QString &path, sql::Connection &conn, MemTable &log, ImportResult &r, DailyExtremes &days,
                 int &lastPosted)
{
    const QString shown = QDir::toNativeSeparators(path);
    // SQLite would take a folder for an empty database; say what it is.
    if (QFileInfo(path).isDir()) throw UserError(QStringLiteral("%1: is a folder, not a log database").arg(shown));
    sql::TableReader table(conn, QStringLiteral("log"), QStringLiteral("id"));
    std::optional<ReadingCopy> copy;
    try {
        conn.close();
        conn.params().clear();
        conn.params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + path;
        conn.open();
        table.activate();
        copy.emplace(table, shown);
    } catch (const UserError &e) {
        throw UserError(QStringLiteral("%1: %2").arg(shown, e.text()));
    }
    ReadingValues v;
    while (!table.eof()) {
        log.append();
        if (copy->copy(log, v)) r.compartmentBSeen = true;
        log.post();
        lastPosted = log.currentRow();
        ++r.records;
        days.add(v);
        r.counters.step(v);
        table.next();
    }
    table.deactivate();
    conn.close();
    return copy->lastProdCode();
}

} // namespace

ImportResult importFolder(const QString &folder, MemTable &log, MemTable &minMax, sql::Connection &conn,
                          const ImportProgress &progress)
{
    ViewsSuspended suspended{&log, &minMax};
    ImportResult r;
    r.counters.reset();
    log.empty();
    minMax.empty();
    r.folder = QDir::cleanPath(folder);
    r.started.start();
    r.progressMaximum = GetFilesCount(r.folder, QStringLiteral("*.db"));
    if (progress.begin) progress.begin(r.progressMaximum);

    DailyExtremes days;
    int lastPosted = -1;
    int position = 0;
    try {
        for (const QString &name : listLogFiles(r.folder)) {
            if (progress.advance) progress.advance(++position);
            const QString code = readFile(r.folder + QLatin1Char('/') + name, conn, log, r, days, lastPosted);
            r.files << name;
            r.productCode = code;
            if (progress.fileRead) progress.fileRead(code);
        }
    } catch (const std::exception &e) {
        r.error = errorText(e);
        if (log.state() != MemTable::State::Browse) log.cancel(); // the half-copied reading
        if (lastPosted >= 0) log.moveToRow(lastPosted);           // current again: the last reading appended
        conn.close();
    }
    days.appendTo(minMax);
    return r;
}

DateRange tailDateRange(MemTable &log)
{
    const int f = log.fieldByName(u"Data");
    DateRange d;
    d.to = log.asFloat(f);
    log.first();
    d.from = log.asFloat(f);
    return d;
}

} // namespace gl::devicelog
