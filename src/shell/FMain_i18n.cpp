// Window translation and the language box.
#include "FMain.h"

#include "Translation.h"
#include "WindowTranslation.h"

#include <qcustomplot.h>

void TFRM_Main::TraducoOggetti(QWidget *Form, const QString &loc_LinguaTarget, const QString &loc_LinguaAttuale)
{
    const gl::refdb::TranslationQueries q{qryCercoTraduzioneItaliano, qryCercoTraduzione, qryCreoRigaTraduzione};
    gl::refdb::WindowTranslationHooks hooks;
    hooks.seriesTitles = [this](QWidget *chart) {
        return chart == static_cast<QWidget *>(Grafico) ? chartSeriesTitles() : QStringList();
    };
    hooks.setSeriesTitle = [this](QWidget *chart, int i, const QString &t) {
        if (chart == static_cast<QWidget *>(Grafico)) setChartSeriesTitle(i, t);
    };
    gl::refdb::translateWindow(
        Form, [&](const QString &text) { return gl::refdb::TraduciStringa(q, text, loc_LinguaTarget, loc_LinguaAttuale); },
        hooks);
}

void TFRM_Main::cbLinguaClick()
{
    LinguaAttuale = LinguaTarget;
    LinguaTarget = cbLingua->currentData().toString();
    TraducoOggetti(this, LinguaTarget, LinguaAttuale);
}
