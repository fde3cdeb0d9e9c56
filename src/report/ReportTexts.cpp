#include "ReportTexts.h"

#include "EventDecoding.h"

namespace gl::report {

std::function<QString(const QString &)> dictionaryTranslation(const refdb::TranslationQueries &q, const QString &lingua)
{
    return [q, lingua](const QString &text) { return refdb::translateText(q, text, lingua, QStringLiteral("IT")); };
}

std::function<QStringList(const QString &, int32_t)> eventMessages(sql::Statement &qryCercaErrori,
                                                                   const QString &lingua)
{
    // The statement is held by reference and must outlive the returned function; lingua is copied.
    return [&qryCercaErrori, lingua](const QString &family, int32_t code) {
        return events::eventMessageList(qryCercaErrori, lingua, family, code);
    };
}

} // namespace gl::report
