/*
 * Maps a language code to a qtbase catalogue and keeps at most one such translator installed; a
 * failed switch leaves none, so Qt shows its built-in English.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace gl::refdb {

QString qtCatalogueName(const QString &languageCode)
{
    for (const char *code : {"IT", "ES", "DE", "FR", "EN"})
        if (languageCode == QLatin1String(code)) return QStringLiteral("qtbase_") + languageCode.toLower();
    return {};
}

bool useQtTranslations(const QString &languageCode)
{
    // One translator at a time, owned by the application and replaced on every switch.
    static QPointer<QTranslator> installed;
    // The QPointer turns null when the application deletes its child translator, so a later call
    // does not delete it twice.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const QString name = qtCatalogueName(languageCode);
    if (name.isEmpty() || !QCoreApplication::instance()) return false;
    auto *t = new QTranslator(QCoreApplication::instance());
    // Loaded before installing, so a missing catalogue installs nothing.
    if (!t->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

} // namespace gl::refdb
