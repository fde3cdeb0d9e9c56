#include "NoteAuthor.h"

#include "SettingsFolder.h"

#include <QDir>
#include <QSettings>

namespace gl::record {

namespace {

QString notesSettingsFile() { return QDir(settingsFolder()).filePath(QStringLiteral("notes.ini")); }

} // namespace

QString rememberedAuthor()
{
    QSettings s(notesSettingsFile(), QSettings::IniFormat);
    s.setFallbacksEnabled(false);
    return s.value(QStringLiteral("author")).toString().trimmed();
}

void rememberAuthor(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == rememberedAuthor()) return;
    QDir().mkpath(settingsFolder());
    QSettings s(notesSettingsFile(), QSettings::IniFormat);
    s.setFallbacksEnabled(false);
    s.setValue(QStringLiteral("author"), trimmed);
}

} // namespace gl::record
