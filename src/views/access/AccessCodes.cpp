#include "AccessCodes.h"

#include "Errors.h"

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
    case AccessLevel::Administrator: return QStringLiteral("AdminAccessCode");
    case AccessLevel::Manager: return QStringLiteral("ManagerAccessCode");
    case AccessLevel::None: break;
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
