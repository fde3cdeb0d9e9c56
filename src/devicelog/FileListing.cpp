#include "FileListing.h"

#include "Errors.h"
#include "NativeName.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace gl::devicelog {

namespace {

namespace fs = std::filesystem;

fs::path nativePath(const QString &folder)
{
    const QByteArray b = bytesFromName(folder.isEmpty() ? QStringLiteral(".") : folder);
    return fs::path(std::string(b.constData(), size_t(b.size())));
}

// One entry of a folder: its name as the system gave it (bytes that are not
// UTF-8 kept, see NativeName.h) and whether it is a folder (links followed).
struct Entry {
    QString name;
    bool folder = false;
};

// Every entry of `folder`, hidden ones included, "." and ".." not: listed as
// bytes, since a name that is not UTF-8 is still a file of the folder. Empty
// for a folder that does not exist; `error` holds why one that exists cannot
// be listed.
std::vector<Entry> entries(const QString &folder, std::error_code &error)
{
    std::vector<Entry> list;
    error.clear();
    const fs::path dir = nativePath(folder);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return list;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().native();
        std::error_code typeError;
        list.push_back({nameFromBytes(QByteArray(n.data(), qsizetype(n.size()))), it->is_directory(typeError)});
    }
    error = ec;
    return list;
}

QString systemText(const std::error_code &ec) { return QString::fromLocal8Bit(ec.message()); }

} // namespace

int GetFilesCount(const QString &folder, const QString &wildCard)
{
    std::error_code ec;
    const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(wildCard),
                                   QRegularExpression::CaseInsensitiveOption);
    int n = 0;
    for (const Entry &e : entries(folder, ec))
        if (!e.folder && match.match(e.name).hasMatch()) ++n;
    return n;
}

QStringList listLogFiles(const QString &folder)
{
    const QString shown = QDir::toNativeSeparators(shownName(folder.isEmpty() ? QStringLiteral(".") : folder));
    std::error_code ec;
    const std::vector<Entry> all = entries(folder, ec);
    if (ec) throw UserError(QStringLiteral("%1: cannot list the folder: %2").arg(shown, systemText(ec)));
    QStringList names;
    for (const Entry &e : all) {
        const QString &n = e.name;
        if (!n.startsWith(QLatin1String("logdb"), Qt::CaseInsensitive)) continue;
        const int dot = n.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || n.mid(dot).toLower() != QLatin1String(".db")) continue;
        names << n;
    }
    // A folder that may be listed but not entered (mode 444) names its files
    // and opens none of them: say so once, for the folder, rather than call
    // its first file empty or missing.
    if (!names.isEmpty() && ::faccessat(AT_FDCWD, nativePath(folder).c_str(), X_OK, AT_EACCESS) != 0)
        throw UserError(QStringLiteral("%1: the folder's names can be listed, but its files cannot be opened (%2: "
                                       "no permission to enter the folder)")
                            .arg(shown, systemText(std::error_code(errno, std::generic_category()))));
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

void requireLogFiles(const QString &folder)
{
    if (!listLogFiles(folder).isEmpty()) return;
    const QString shown = QDir::toNativeSeparators(shownName(folder));
    // Qt reads a name that is not UTF-8 (from a file dialog or a command line)
    // as U+FFFD, and no folder is then found under it.
    std::error_code ec;
    if (folder.contains(QChar(QChar::ReplacementCharacter)) && !fs::exists(nativePath(folder), ec))
        throw UserError(QStringLiteral("%1: no such folder; its name is not valid UTF-8 text, which cannot be read "
                                       "here: rename the folder")
                            .arg(shown));
    throw UserError(QStringLiteral("no log files (logdb*.db) in %1").arg(shown));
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
