#pragma once
// The access codes of the manager and administrator views. Each code lives
// in the program's settings file only as a salted password hash; no code is
// built into the program, so a view whose setting is absent cannot be opened.
#include <QString>

namespace gl::views {

enum class AccessLevel { None, Manager, Administrator };

// The setting that holds a level's code hash ("AdminAccessCode", "ManagerAccessCode").
QString accessCodeSetting(AccessLevel level);

// The settings file (INI, in the user's configuration folder).
QString accessSettingsFile();

// True when the setting holds something (a hash or anything else).
bool accessCodeConfigured(AccessLevel level);

// Stores the hash of `code` for the level. Throws UserError for an empty code
// or when the settings file cannot be written.
void storeAccessCode(AccessLevel level, const QString &code);

// True when `code` matches the level's stored hash exactly (case-sensitive).
// An absent or malformed setting matches nothing.
bool accessCodeMatches(AccessLevel level, const QString &code);

// The view a typed code opens: the administrator's code is tried first.
AccessLevel accessLevelFor(const QString &code);

} // namespace gl::views
