#include "AccessCodes.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <memory>
#include <sodium.h>

namespace gl::views {

namespace {

// The program's one settings file: <config folder>/Glacelog/Glacelog.ini.
std::unique_ptr<QSettings> settings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Glacelog"),
                                       QStringLiteral("Glacelog"));
}

// A hash is no code, but whoever reads it can try codes against it at
// leisure: the settings file is the user's alone (0600), and so is its folder
// when the program creates it. QSettings keeps the mode of a file that exists,
// so the file is made, or made private, before anything is written to it.
void makeSettingsFilePrivate(const QString &file)
{
    const QString dir = QFileInfo(file).absolutePath();
    if (!QFileInfo::exists(dir)) {
        if (!QDir().mkpath(dir)) throw UserError(QStringLiteral("Unable to create the settings folder %1").arg(dir));
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    QFile f(file);
    if (!f.exists() && !f.open(QIODevice::ReadWrite, owner))
        throw UserError(QStringLiteral("Unable to write the settings file %1: %2").arg(file, f.errorString()));
    f.close();
    if (!QFile::setPermissions(file, owner))
        throw UserError(QStringLiteral("Unable to make the settings file %1 private").arg(file));
}

void ensureSodium()
{
    // sodium_init may be called any number of times; below zero the library
    // cannot work at all.
    if (sodium_init() < 0) throw UserError(QStringLiteral("The password-hashing library could not be initialised"));
}

QString storedHash(AccessLevel level)
{
    const QString key = accessCodeSetting(level);
    if (key.isEmpty()) return {};
    return settings()->value(key).toString();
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

QString accessSettingsFile() { return settings()->fileName(); }

bool accessCodeConfigured(AccessLevel level) { return !storedHash(level).isEmpty(); }

void storeAccessCode(AccessLevel level, const QString &code)
{
    const QString key = accessCodeSetting(level);
    if (key.isEmpty()) throw UserError(QStringLiteral("No access level given"));
    if (code.isEmpty()) throw UserError(QStringLiteral("An access code cannot be empty"));
    ensureSodium();
    const QByteArray utf8 = code.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw UserError(QStringLiteral("Not enough memory to hash the access code"));
    auto s = settings();
    makeSettingsFilePrivate(s->fileName());
    s->setValue(key, QString::fromLatin1(hash));
    s->sync();
    if (s->status() != QSettings::NoError)
        throw UserError(QStringLiteral("Unable to write the settings file %1").arg(s->fileName()));
}

bool accessCodeMatches(AccessLevel level, const QString &code)
{
    if (code.isEmpty()) return false; // codes are never empty: a cancelled prompt opens nothing
    const QByteArray hash = storedHash(level).toLatin1();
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

} // namespace gl::views
