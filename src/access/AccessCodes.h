#pragma once
// The access codes of the manager and administrator views. Each code lives
// in the program's settings file only as a salted password hash; no code is
// built into the program, so a view whose setting is absent cannot be opened.
//
// The codes are read from that one file and from nowhere else (no
// organisation-wide or system-wide fallback), and only from a file that is
// exactly what this program writes: a file that does not parse cleanly holds
// no codes at all.
#include <QDateTime>
#include <QString>
#include <chrono>

namespace gl::views {

enum class AccessLevel { None, Manager, Administrator };

// The shortest code storeAccessCode() accepts, in characters.
inline constexpr int kMinimumAccessCodeLength = 8;

// The setting that holds a level's code hash ("AdminAccessCode", "ManagerAccessCode").
QString accessCodeSetting(AccessLevel level);

// The settings file: <settings folder>/Glacelog.ini.
QString accessSettingsFile();

// Why the settings file holds no codes although it exists (it cannot be
// read, or does not parse cleanly); empty when it is absent or clean.
QString accessSettingsProblem();

// True when the setting holds a code hash in a clean settings file.
bool accessCodeConfigured(AccessLevel level);

// Stores the hash of `code` for the level, keeping the other level's hash.
// Throws UserError for a code shorter than kMinimumAccessCodeLength or when
// the settings file cannot be written.
void storeAccessCode(AccessLevel level, const QString &code);

// True when `code` matches the level's stored hash exactly (case-sensitive).
// An absent or malformed setting matches nothing. Neither waits nor logs:
// the tries a user makes go through tryAccessCode().
bool accessCodeMatches(AccessLevel level, const QString &code);

// The view a typed code opens: the administrator's code is tried first.
AccessLevel accessLevelFor(const QString &code);

// ---- tries, their wait and their log ----

// The log of access tries and code changes, one line each, kept in the
// settings folder and only ever appended to.
QString accessLogFile();

// The wait before a try is checked after `failures` wrong codes in a row:
// none, then 1 s doubling up to 30 s.
std::chrono::milliseconds waitAfterFailures(int failures);

// How long from `now` until the next try may be checked (zero when it may
// be now). Read from the log, so the wait holds across restarts.
std::chrono::milliseconds accessWaitRemaining(const QDateTime &now = QDateTime::currentDateTimeUtc());

// A try of a typed code from `where` ("window", "cli"): the view it opens
// (for `only` = None, either level, the administrator first; otherwise that
// level alone). The try is logged; a try made before the wait is over is
// refused unchecked. An empty code is no try: it opens nothing and is
// neither counted nor logged.
AccessLevel tryAccessCode(const QString &code, const QString &where, AccessLevel only = AccessLevel::None,
                          const QDateTime &now = QDateTime::currentDateTimeUtc());

// Logs that the level's code was set (`replaced`: over a code that was set;
// `forced`: without the old code).
void logAccessCodeChange(AccessLevel level, const QString &where, bool replaced, bool forced);

// The log as it stands (empty when there is none yet).
QString accessLogText();

} // namespace gl::views
