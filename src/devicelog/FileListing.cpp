/*
 * Selects the log databases of a folder and puts them in reading order. listLogFiles filters the
 * folder's entries by name and sorts them with naturalLess, and requireLogFiles runs that same
 * listing to turn an empty result into an error. An empty folder name stands for the current
 * directory when entries are looked up.
 */
#include "FileListing.h"

#include "Errors.h"

#include <QDir>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace gl::devicelog {

int GetFilesCount(const QString &folder, const QString &wildCard)
{
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!dir.exists()) return 0;
    return int(dir.entryList({wildCard}, QDir::Files | QDir::Hidden | QDir::System).size());
}

QStringList listLogFiles(const QString &folder)
{
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!dir.exists()) return {};
    // QDir lists a folder it may not read as an empty one; an import of it
    // would pass for one that found nothing.
    std::error_code ec;
    // Opened only for its error code; the names themselves come from QDir below.
    std::filesystem::directory_iterator probe(std::filesystem::path(dir.path().toStdU16String()), ec);
    if (ec)
        throw UserError(QStringLiteral("%1: cannot list the folder: %2")
                            .arg(QDir::toNativeSeparators(dir.path()), QString::fromLocal8Bit(ec.message())));
    QStringList names;
    const QStringList all = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &n : all) {
        if (!n.startsWith(QLatin1String("logdb"), Qt::CaseInsensitive)) continue;
        const int dot = n.lastIndexOf(QLatin1Char('.'));
        // The suffix starts at the last dot, so "logdb1.db-wal" gives ".db-wal" and is left out.
        if (dot < 0 || n.mid(dot).toLower() != QLatin1String(".db")) continue;
        names << n;
    }
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

void requireLogFiles(const QString &folder)
{
    if (listLogFiles(folder).isEmpty())
        throw UserError(QStringLiteral("no log files (logdb*.db) in %1").arg(QDir::toNativeSeparators(folder)));
}

namespace {
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// <0, 0, >0 under the natural rule alone.
int naturalCompare(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && isDigit(a[ie])) ++ie;
            while (je < b.size() && isDigit(b[je])) ++je;
            // The skip stops at the last digit, so "000" still compares as "0".
            qsizetype is = i, js = j; // skip leading zeros
            while (is + 1 < ie && a[is] == QLatin1Char('0')) ++is;
            while (js + 1 < je && b[js] == QLatin1Char('0')) ++js;
            // Without leading zeros the longer run is the larger number, and equal lengths compare
            // digit by digit. Nothing is converted, so a run of any length cannot overflow.
            if (ie - is != je - js) return ie - is < je - js ? -1 : 1;
            if (const int r = QStringView(a).mid(is, ie - is).compare(QStringView(b).mid(js, je - js))) return r;
            i = ie;
            j = je;
        } else {
            const int r = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive);
            if (r) return r;
            ++i;
            ++j;
        }
    }
    // One name has run out here: the one with characters left sorts later, and 0 means both ended
    // together.
    return (a.size() - i > 0) - (b.size() - j > 0);
}
} // namespace

bool naturalLess(const QString &a, const QString &b)
{
    const int r = naturalCompare(a, b);
    // "logdb01.db" and "logdb1.db" tie under the natural rule; plain comparison then puts
    // "logdb01.db" first.
    return r ? r < 0 : a < b;
}

} // namespace gl::devicelog
