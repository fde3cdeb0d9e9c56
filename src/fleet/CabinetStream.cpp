#include "CabinetStream.h"

#include "FileListing.h"
#include "LogTable.h"
#include "NativeName.h"
#include "ReadingCopy.h"
#include "Sqlite.h"
#include "StructureCheck.h"

#include <QDir>
#include <algorithm>
#include <sys/stat.h>

namespace gl::fleet {

namespace {

// Readings held at a time: the decoded rows and the part of cdsLog they
// become, a few hundred kilobytes whatever the length of the log.
constexpr int kPartRows = 1024;

// What a streamed summary holds besides the process (measured): the
// evidence's sums (a count per tenth of a degree), its blocks, the decoded
// rows and their table part, SQLite's cache.
constexpr int64_t kStreamBytes = 4 << 20;

bool statOf(const QString &path, struct stat &st) { return ::lstat(bytesFromName(path).constData(), &st) == 0; }

bool isPlainFile(const QString &path)
{
    struct stat st {};
    return statOf(path, st) && S_ISREG(st.st_mode);
}

bool exists(const QString &path)
{
    struct stat st {};
    return statOf(path, st);
}

// As the import opens a device file: read-only, nothing created beside it.
// One pass over the file needs no more than a few pages of cache (the tree's
// upper pages); SQLite's default of 2 MB, times the workers, would be most
// of what a summary holds. The setting lives in the connection alone.
void openDeviceFile(sql::Connection &conn, const QString &path)
{
    conn.setNoSideFiles(true);
    conn.params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + path;
    conn.open();
    conn.exec(QStringLiteral("PRAGMA cache_size = -256"));
}

// One file's readings into `stream`, a part at a time; its last `prod_code`.
// False when the readings went out of order (the rest is not read).
bool streamFile(const QString &path, const QString &shown, evidence::EvidenceStream &stream, MemTable &part,
                QString &prodCode)
{
    {
        // The import's structure check, on a connection of its own, done first:
        // a file it refuses goes to the whole load, which says why.
        sql::Connection check(QStringLiteral("SQLConnectionCheck"), sql::Connection::Mode::ReadOnly);
        openDeviceFile(check, path);
        devicelog::requireSoundStructure(check);
    }
    sql::Connection conn(QStringLiteral("SQLConnectionImport"), sql::Connection::Mode::ReadOnly);
    sql::TableReader table(conn, QStringLiteral("log"), QStringLiteral("id"));
    openDeviceFile(conn, path);
    table.activate();
    devicelog::ReadingCopy copy(table, shown);
    devicelog::DecodedBlock b;
    b.reserve(kPartRows);
    std::vector<QString> strings;
    const auto flush = [&] {
        devicelog::appendBlock(b, strings, part);
        b.rows = 0;
        b.newStrings.clear();
        stream.add(part);
        part.empty();
        return stream.inOrder();
    };
    while (!table.eof()) {
        copy.decode(b);
        if (b.rows == kPartRows && !flush()) return false;
        table.next();
    }
    if (b.rows > 0 && !flush()) return false;
    prodCode = copy.lastProdCode();
    return true;
}

} // namespace

std::optional<CabinetFigures> streamCabinet(const QString &path, const evidence::EvidenceOptions &options)
{
    try {
        const QString folder = QDir::cleanPath(path);
        const QStringList names = devicelog::listLogFiles(folder);
        if (names.isEmpty()) return std::nullopt;
        evidence::EvidenceStream stream(options);
        const std::unique_ptr<MemTable> part = devicelog::makeLogTable();
        QStringList files;
        QString prodCode;
        for (const QString &name : names) {
            const QString file = folder + QLatin1Char('/') + name;
            // A -wal may hold readings SQLite takes in part (the import warns), a
            // journal a write that never ended, a link another file's side files.
            if (!isPlainFile(file) || exists(file + QStringLiteral("-wal")) ||
                exists(file + QStringLiteral("-journal")))
                return std::nullopt;
            if (!streamFile(file, QDir::toNativeSeparators(shownName(file)), stream, *part, prodCode))
                return std::nullopt;
            files << shownName(name);
        }
        const int warnings = int(cabinet::warningTexts({}, stream.timeWarnings()).size());
        return figuresOf(stream.finish(), files, prodCode, warnings);
    } catch (const std::exception &) {
        return std::nullopt; // the whole load meets it too, and says it as `stats` does
    }
}

int64_t wholeLoadBytes(const QString &path)
{
    // Measured: the readings table takes a fifth more than the files hold,
    // and each file the import reads ahead at once some 6 MB of decoded
    // rows (at most 4 at once; see LogImport).
    int64_t bytes = 0;
    int files = 0;
    const QDir dir(path);
    for (const QFileInfo &f :
         dir.entryInfoList({QStringLiteral("logdb*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        bytes += f.size();
        ++files;
    }
    return bytes + bytes / 5 + int64_t(std::clamp(files, 1, 4)) * (6 << 20);
}

int64_t streamedLoadBytes() { return kStreamBytes; }

} // namespace gl::fleet
