#include "CabinetStream.h"

#include "FileListing.h"
#include "LogSource.h"
#include "LogTable.h"
#include "NativeName.h"
#include "ReadingCopy.h"
#include "DateTime.h"
#include "Sqlite.h"
#include "StructureCheck.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <numeric>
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

// The index key of a reading as cdsLog holds it: Data, Ora.
using Key = std::pair<double, int32_t>;

Key keyAt(const MemTable &t, int row)
{
    return {t.floatAt(row, t.fieldByName(u"Data")), t.intAt(row, t.fieldByName(u"Ora"))};
}

// Whether the file's last row (by id) is dated before its first, as SQLite
// compares the stored values: a ring log that wrapped round, whose stream
// would only find that half-way through. A guess that picks the whole load
// and nothing else; the stream checks the order itself.
bool endsBeforeItBegins(const QString &path)
{
    sql::Connection conn(QStringLiteral("SQLConnectionImport"), sql::Connection::Mode::ReadOnly);
    devicelog::openDeviceFile(conn, path);
    sql::Prepared q(conn.handle(), QStringLiteral("SELECT (SELECT \"Data\" FROM log ORDER BY id DESC LIMIT 1) < "
                                                  "(SELECT \"Data\" FROM log ORDER BY id LIMIT 1)"));
    return q.step() && q.int64At(0) == 1;
}

// What streaming a file found besides the evidence.
struct FileRead {
    std::optional<Key> first, last; // none when it holds no reading
    QString prodCode;               // its last `prod_code`
};

// A file as the device-file source names it.
devicelog::LogFile logFile(const QString &path, const QString &shown)
{
    return {path, QFileInfo(path).fileName(), shown};
}

// The key of a file's first reading, copied as the import copies it.
std::optional<Key> firstKey(const QString &path, const QString &shown, MemTable &part)
{
    devicelog::DecodedBlock b;
    b.reserve(1);
    std::vector<QString> strings;
    // The first reading fills the block: taken, and the read stopped there.
    devicelog::sqliteLogSource().read(logFile(path, shown), devicelog::ReadingRange{}, b, [] { return false; });
    if (b.rows == 0) return std::nullopt;
    devicelog::appendBlock(b, strings, part);
    const Key k = keyAt(part, 0);
    part.empty();
    return k;
}

// One file's readings into `stream`, a part at a time. False when the
// readings went out of order (the rest is not read).
bool streamFile(const QString &path, const QString &shown, evidence::EvidenceStream &stream, MemTable &part,
                FileRead &read)
{
    const devicelog::LogSource &source = devicelog::sqliteLogSource();
    const devicelog::LogFile file = logFile(path, shown);
    // The import's structure check, done first: a file it refuses goes to
    // the whole load, which says why.
    source.check(file);
    devicelog::DecodedBlock b;
    b.reserve(kPartRows);
    std::vector<QString> strings;
    bool inOrder = true;
    const auto flush = [&] {
        devicelog::appendBlock(b, strings, part);
        b.rows = 0;
        b.newStrings.clear();
        if (!read.first) read.first = keyAt(part, 0);
        read.last = keyAt(part, part.recordCount() - 1);
        stream.add(part);
        part.empty();
        inOrder = stream.inOrder();
        return inOrder;
    };
    const QString prodCode = source.read(file, devicelog::ReadingRange{}, b, flush);
    if (!inOrder) return false;
    if (b.rows > 0 && !flush()) return false;
    read.prodCode = prodCode;
    return true;
}

} // namespace

std::optional<CabinetFigures> streamCabinet(const QString &path, const evidence::EvidenceOptions &options)
{
    try {
        const QString folder = QDir::cleanPath(path);
        const QStringList names = devicelog::listLogFiles(folder);
        if (names.isEmpty()) return std::nullopt;
        QStringList files, shown;
        for (const QString &name : names) {
            const QString file = folder + QLatin1Char('/') + name;
            // A -wal may hold readings SQLite takes in part (the import warns), a
            // journal a write that never ended, a link another file's side files.
            if (!isPlainFile(file) || exists(file + QStringLiteral("-wal")) ||
                exists(file + QStringLiteral("-journal")) || endsBeforeItBegins(file))
                return std::nullopt;
            files << shownName(name);
            shown << QDir::toNativeSeparators(shownName(file));
        }
        const std::unique_ptr<MemTable> part = devicelog::makeLogTable();
        const auto fileAt = [&](size_t i) { return folder + QLatin1Char('/') + names[qsizetype(i)]; };

        // A rotating log's files: the index takes them in the order of their
        // readings, which need not be the order they are loaded in (the first
        // file may hold the later days). Streamed in that order when every
        // file has readings of a clock (the zero date-time leads the index).
        std::vector<size_t> order(size_t(names.size()));
        std::iota(order.begin(), order.end(), size_t(0));
        std::vector<std::optional<Key>> first(order.size());
        bool reordered = false;
        if (order.size() > 1) {
            for (size_t i = 0; i < order.size(); ++i) first[i] = firstKey(fileAt(i), shown[qsizetype(i)], *part);
            if (std::all_of(first.begin(), first.end(), [](const auto &k) { return k && k->first > dt::kZero; })) {
                std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return *first[x] < *first[y]; });
                reordered = !std::is_sorted(order.begin(), order.end());
            }
        }

        evidence::EvidenceStream stream(options);
        std::vector<FileRead> read(order.size());
        for (const size_t i : order)
            if (!streamFile(fileAt(i), shown[qsizetype(i)], stream, *part, read[i])) return std::nullopt;

        evidence::TimeWarnings time = stream.timeWarnings();
        if (reordered) {
            for (size_t j = 1; j < order.size(); ++j) {
                // A file taken before one loaded earlier must not share a time
                // with it: the index would put the one loaded first first.
                const FileRead &before = read[order[j - 1]], &after = read[order[j]];
                if (order[j] < order[j - 1] && !(*before.last < *after.first)) return std::nullopt;
            }
            // What timeWarnings sees in loading order: where a file's first
            // reading is earlier than the last of the file loaded before it.
            for (size_t i = 1; i < read.size(); ++i)
                if (read[i].first->first < read[i - 1].last->first && time.backwards++ == 0)
                    time.firstBackwardsAt = read[i].first->first;
        }
        const int warnings = int(cabinet::warningTexts({}, time).size());
        return figuresOf(stream.finish(), files, read.back().prodCode, warnings);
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
