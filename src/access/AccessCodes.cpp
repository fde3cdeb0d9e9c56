#include "AccessCodes.h"

#include "Errors.h"
#include "SettingsFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

namespace gl::views {

namespace {

constexpr qint64 kLargestSettingsFile = 64 * 1024;
constexpr qint64 kLogTail = 4096; // holds many more lines than the wait ever counts
constexpr int kMostFailuresCounted = 16;

const QString kSection = QStringLiteral("[General]");

// The codes of the settings file, or why it holds none.
struct StoredCodes {
    QString admin, manager;
    QString problem;
};

// A code hash as crypto_pwhash_str writes it: "$argon2..." in printable
// ASCII without blanks or quotes.
bool looksLikeHash(const QString &v)
{
    if (!v.startsWith(QLatin1String("$argon2")) || v.size() >= int(crypto_pwhash_STRBYTES)) return false;
    return std::all_of(v.begin(), v.end(), [](QChar c) {
        return c.unicode() > 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"') && c != QLatin1Char('\\');
    });
}

// The file must be what storeAccessCode() writes: the section line, then at
// most one line per known key holding a hash (QSettings, which wrote the
// file before, put the hash in double quotes). Anything else (another
// section or key, a comment, a control character, text that is not UTF-8, a
// file far larger than two hashes) means the file is not ours, and it then
// holds no codes at all, so that no stray line of some other file can be
// taken for a code.
StoredCodes parseSettings(const QByteArray &bytes)
{
    StoredCodes s;
    const auto fail = [&s](const QString &why) {
        s = StoredCodes();
        s.problem = why;
        return s;
    };
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) return fail(QStringLiteral("it is not UTF-8 text"));
    QStringList lines = text.split(QLatin1Char('\n'));
    bool sectionSeen = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QString where = QStringLiteral("line %1").arg(i + 1);
        if (std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }))
            return fail(where + QStringLiteral(" holds a control character"));
        if (line.isEmpty()) continue;
        if (line == kSection) {
            if (sectionSeen) return fail(where + QStringLiteral(" repeats the section"));
            sectionSeen = true;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!sectionSeen || eq < 0) return fail(where + QStringLiteral(" is not a setting of this program"));
        const QString key = line.left(eq);
        QString value = line.mid(eq + 1);
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        QString *slot = key == accessCodeSetting(AccessLevel::Administrator) ? &s.admin
                        : key == accessCodeSetting(AccessLevel::Manager)     ? &s.manager
                                                                             : nullptr;
        if (!slot) return fail(where + QStringLiteral(" is not a setting of this program"));
        if (!slot->isEmpty()) return fail(where + QStringLiteral(" repeats %1").arg(key));
        if (!looksLikeHash(value)) return fail(where + QStringLiteral(": %1 holds no code hash").arg(key));
        *slot = value;
    }
    return s;
}

StoredCodes readStored()
{
    QFile f(accessSettingsFile());
    if (!f.exists()) return {};
    StoredCodes s;
    if (!f.open(QIODevice::ReadOnly)) {
        s.problem = QStringLiteral("it cannot be read: %1").arg(f.errorString());
        return s;
    }
    if (f.size() > kLargestSettingsFile) {
        s.problem = QStringLiteral("it is far larger than a settings file of this program");
        return s;
    }
    return parseSettings(f.readAll());
}

QString storedHash(const StoredCodes &s, AccessLevel level)
{
    switch (level) {
    case AccessLevel::Administrator:
        return s.admin;
    case AccessLevel::Manager:
        return s.manager;
    case AccessLevel::None:
        break;
    }
    return {};
}

// A hash is no code, but whoever reads it can try codes against it at
// leisure: the settings folder is the user's alone (0700) when the program
// creates it, and so are the files in it (0600).
void makeSettingsFolder()
{
    const QString dir = settingsFolder();
    if (QFileInfo::exists(dir)) return;
    if (!QDir().mkpath(dir)) throw UserError(QStringLiteral("Unable to create the settings folder %1").arg(dir));
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void ensureSodium()
{
    // sodium_init may be called any number of times; below zero the library
    // cannot work at all.
    if (sodium_init() < 0) throw UserError(QStringLiteral("The password-hashing library could not be initialised"));
}

QString levelName(AccessLevel level)
{
    switch (level) {
    case AccessLevel::Administrator:
        return QStringLiteral("administrator");
    case AccessLevel::Manager:
        return QStringLiteral("manager");
    case AccessLevel::None:
        break;
    }
    return QStringLiteral("any");
}

// Appends one line: time (UTC), where, level, what happened. The log is
// opened for appending only and never through a link.
void appendLog(const QDateTime &at, const QString &where, AccessLevel level, const QString &what)
{
    makeSettingsFolder();
    const QByteArray line = (at.toUTC().toString(Qt::ISODateWithMs) + QLatin1Char('\t') + where + QLatin1Char('\t') +
                             levelName(level) + QLatin1Char('\t') + what + QLatin1Char('\n'))
                                .toUtf8();
    const QByteArray path = QFile::encodeName(accessLogFile());
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw UserError(QStringLiteral("Unable to write the access log %1").arg(accessLogFile()));
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) throw UserError(QStringLiteral("Unable to write the access log %1").arg(accessLogFile()));
}

// The wrong codes in a row at the end of the log and the time of the last.
struct FailureRun {
    int count = 0;
    QDateTime last;
};

FailureRun failuresAtEnd()
{
    QFile f(accessLogFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    const qint64 from = std::max<qint64>(0, f.size() - kLogTail);
    f.seek(from);
    QList<QByteArray> lines = f.readAll().split('\n');
    if (from > 0 && !lines.isEmpty()) lines.removeFirst(); // cut in the middle
    FailureRun run;
    for (auto it = lines.crbegin(); it != lines.crend() && run.count < kMostFailuresCounted; ++it) {
        const QList<QByteArray> fields = it->split('\t');
        if (fields.size() < 4) continue;
        if (!fields[3].startsWith("refused")) break; // an accepted code or a new code ends the run
        if (run.count++ == 0) run.last = QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODateWithMs);
    }
    return run;
}

} // namespace

QString accessCodeSetting(AccessLevel level)
{
    switch (level) {
    case AccessLevel::Administrator:
        return QStringLiteral("AdminAccessCode");
    case AccessLevel::Manager:
        return QStringLiteral("ManagerAccessCode");
    case AccessLevel::None:
        break;
    }
    return {};
}

QString accessSettingsFile() { return settingsFolder() + QStringLiteral("/Glacelog.ini"); }

QString accessSettingsProblem()
{
    const StoredCodes s = readStored();
    if (s.problem.isEmpty()) return {};
    return QStringLiteral("The settings file %1 holds no access codes: %2").arg(accessSettingsFile(), s.problem);
}

bool accessCodeConfigured(AccessLevel level) { return !storedHash(readStored(), level).isEmpty(); }

void storeAccessCode(AccessLevel level, const QString &code)
{
    const QString key = accessCodeSetting(level);
    if (key.isEmpty()) throw UserError(QStringLiteral("No access level given"));
    if (code.toUcs4().size() < kMinimumAccessCodeLength)
        throw UserError(QStringLiteral("An access code needs at least %1 characters").arg(kMinimumAccessCodeLength));
    ensureSodium();
    const QByteArray utf8 = code.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw UserError(QStringLiteral("Not enough memory to hash the access code"));

    // A file that is not clean holds no codes: it is replaced by a clean one.
    StoredCodes s = readStored();
    (level == AccessLevel::Administrator ? s.admin : s.manager) = QString::fromLatin1(hash);
    // Quoted as QSettings writes a text with commas, so it reads the hash as one text too.
    QByteArray text = kSection.toLatin1() + '\n';
    const auto line = [&text](AccessLevel l, const QString &hashText) {
        if (!hashText.isEmpty()) text += accessCodeSetting(l).toLatin1() + "=\"" + hashText.toLatin1() + "\"\n";
    };
    line(AccessLevel::Administrator, s.admin);
    line(AccessLevel::Manager, s.manager);

    makeSettingsFolder();
    const QString file = accessSettingsFile();
    QSaveFile out(file);
    // Private before the hash is in it; the new file replaces the old one whole.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        out.write(text) != text.size() || !out.commit())
        throw UserError(QStringLiteral("Unable to write the settings file %1: %2").arg(file, out.errorString()));
    // setPermissions on the open file reaches the temporary one; the file in
    // place must be private too, whatever it was before.
    if (!QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner))
        throw UserError(QStringLiteral("Unable to make the settings file %1 private").arg(file));
}

bool accessCodeMatches(AccessLevel level, const QString &code)
{
    if (code.isEmpty()) return false; // codes are never empty: a cancelled prompt opens nothing
    const QByteArray hash = storedHash(readStored(), level).toLatin1();
    if (hash.isEmpty()) return false;
    ensureSodium();
    const QByteArray utf8 = code.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

AccessLevel accessLevelFor(const QString &code)
{
    if (accessCodeMatches(AccessLevel::Administrator, code)) return AccessLevel::Administrator;
    if (accessCodeMatches(AccessLevel::Manager, code)) return AccessLevel::Manager;
    return AccessLevel::None;
}

QString accessLogFile() { return settingsFolder() + QStringLiteral("/accessi.log"); }

std::chrono::milliseconds waitAfterFailures(int failures)
{
    using namespace std::chrono_literals;
    if (failures <= 0) return 0ms;
    if (failures > 5) return 30s; // 1, 2, 4, 8, 16, then 30 s
    return std::min<std::chrono::milliseconds>(std::chrono::milliseconds(1000LL << (failures - 1)), 30s);
}

std::chrono::milliseconds accessWaitRemaining(const QDateTime &now)
{
    using namespace std::chrono_literals;
    const FailureRun run = failuresAtEnd();
    const std::chrono::milliseconds wait = waitAfterFailures(run.count);
    if (wait == 0ms || !run.last.isValid()) return 0ms;
    const std::chrono::milliseconds left(now.msecsTo(run.last) + wait.count());
    // A clock set back must not lock the door for longer than the wait itself.
    return std::clamp(left, 0ms, wait);
}

AccessLevel tryAccessCode(const QString &code, const QString &where, AccessLevel only, const QDateTime &now)
{
    using namespace std::chrono_literals;
    if (code.isEmpty()) return AccessLevel::None;
    if (accessWaitRemaining(now) > 0ms) {
        appendLog(now, where, only, QStringLiteral("refused (tried before the wait was over)"));
        return AccessLevel::None;
    }
    AccessLevel level = AccessLevel::None;
    if (only == AccessLevel::None) level = accessLevelFor(code);
    else if (accessCodeMatches(only, code)) level = only;
    appendLog(now, where, level == AccessLevel::None ? only : level,
              level == AccessLevel::None ? QStringLiteral("refused") : QStringLiteral("accepted"));
    return level;
}

void logAccessCodeChange(AccessLevel level, const QString &where, bool replaced, bool forced)
{
    appendLog(QDateTime::currentDateTimeUtc(), where, level,
              !replaced ? QStringLiteral("code set")
              : forced  ? QStringLiteral("code replaced with --force, without the old code")
                        : QStringLiteral("code replaced"));
}

QString accessLogText()
{
    QFile f(accessLogFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace gl::views
