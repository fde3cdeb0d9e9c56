#pragma once
// Qt's own texts (the buttons and labels of the file dialogs, the Yes/No of
// a question, the editing menu of a text box) in the language the window is
// shown in. Qt speaks English unless its translations are loaded; Debian
// ships them (qtbase_it.qm ...) in Qt's translations folder. The program's
// own messages are not concerned: they keep their Italian texts.
#include <QString>

namespace gl::refdb {

// The catalogue's file name for a language code ("IT" -> "qtbase_it"); empty
// for a code that is none of the five.
QString qtCatalogueName(const QString &languageCode);

// Replaces the Qt translations installed by an earlier call with those of
// `languageCode`. Returns false when there is no catalogue to load (Qt then
// shows its English texts). Needs a QCoreApplication.
bool useQtTranslations(const QString &languageCode);

} // namespace gl::refdb
