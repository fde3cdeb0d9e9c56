#pragma once
// The translation dictionary look-up: a text shown in one language becomes
// the same text in another, always through its Italian form, and the
// dictionary gains the rows it lacks as it is used.
#include "Sqlite.h"

#include <QString>

namespace gl::refdb {

// The three statements of the reference database the look-up runs through.
struct TranslationQueries {
    sql::Statement &cercoTraduzioneItaliano; // SELECT italiano ... by Lingua, desc_lingua
    sql::Statement &cercoTraduzione;         // SELECT desc_lingua ... by Lingua, Italiano
    sql::Statement &creoRigaTraduzione;      // insert into traduzioni ...
};

// Translates `text`, shown now in `shownLanguage`, into `targetLanguage`.
// Errors of the two look-ups reach the caller; the insert's are swallowed.
QString translateText(const TranslationQueries &q, const QString &text, const QString &targetLanguage,
                      const QString &shownLanguage);

// The window's name for the same look-up.
inline QString TraduciStringa(const TranslationQueries &q, const QString &testo, const QString &linguaTarget,
                              const QString &linguaAttuale)
{
    return translateText(q, testo, linguaTarget, linguaAttuale);
}

} // namespace gl::refdb
