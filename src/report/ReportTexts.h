#pragma once
// Where the report's words come from: the translation dictionary (its texts
// are Italian, shown in the chosen language, and the dictionary gains the
// rows it lacks, as with window texts) and the event messages of the
// reference database.
#include "Sqlite.h"
#include "Translation.h"

#include <QStringList>
#include <functional>

namespace gl::report {

// Italian text -> the text in `lingua`, through refdb::translateText.
std::function<QString(const QString &)> dictionaryTranslation(const refdb::TranslationQueries &q,
                                                              const QString &lingua);

// The messages of an event code in `lingua`, one per entry, as the episode
// arrows decode them (`qryCercaErrori` over the table Errori).
std::function<QStringList(const QString &family, int32_t code)> eventMessages(sql::Statement &qryCercaErrori,
                                                                              const QString &lingua);

} // namespace gl::report
