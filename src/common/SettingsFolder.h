#pragma once
// The program's settings folder (<user configuration folder>/Glacelog): it
// holds the access-code hashes and the log of access attempts. Nothing the
// program saves for the user may land there: a report or an export renamed
// inside it would become a settings file.
#include <QString>

namespace gl {

// <XDG configuration folder>/Glacelog, the folder QSettings would use.
QString settingsFolder();

// True when `path` (a file to be written) lies in the settings folder or
// below it, links followed.
bool insideSettingsFolder(const QString &path);

// Throws UserError when `path` lies inside the settings folder.
void refuseSettingsFolderTarget(const QString &path);

} // namespace gl
