#include "Translation.h"

namespace gl::refdb {

QString translateText(const TranslationQueries &q, const QString &testo, const QString &linguaTarget,
                      const QString &linguaAttuale)
{
    // 1. The Italian form of the text as shown now; a text the dictionary does
    //    not know in that language is taken as Italian itself.
    q.cercoTraduzioneItaliano.close();
    q.cercoTraduzioneItaliano.setParam(QStringLiteral("Lingua"), linguaAttuale);
    q.cercoTraduzioneItaliano.setParam(QStringLiteral("Desc_Lingua"), testo);
    q.cercoTraduzioneItaliano.open();
    QString italiano = q.cercoTraduzioneItaliano.fieldText(QStringLiteral("Italiano"));
    q.cercoTraduzioneItaliano.close();
    if (italiano.isEmpty()) italiano = testo;

    // 2. The target form.
    q.cercoTraduzione.close();
    q.cercoTraduzione.setParam(QStringLiteral("Lingua"), linguaTarget);
    q.cercoTraduzione.setParam(QStringLiteral("Italiano"), italiano);
    q.cercoTraduzione.open();
    const bool found = !q.cercoTraduzione.eof();
    const QString target = found ? q.cercoTraduzione.fieldText(QStringLiteral("Desc_Lingua")) : QString();
    q.cercoTraduzione.close();

    // 3. The dictionary fills itself: a row for the target language holding
    //    the text as it is shown now, for staff to complete. A dictionary that
    //    cannot be written (read-only file, locked) must not stop the window.
    if (!found) {
        try {
            q.creoRigaTraduzione.setParam(QStringLiteral("Lingua"), linguaTarget);
            q.creoRigaTraduzione.setParam(QStringLiteral("Italiano"), italiano);
            q.creoRigaTraduzione.setParam(QStringLiteral("Desc_Lingua"), testo);
            q.creoRigaTraduzione.execute();
        } catch (const std::exception &) {}
    }

    // 4. The translation, or the Italian form when there is none yet.
    return target.isEmpty() ? italiano : target;
}

} // namespace gl::refdb
