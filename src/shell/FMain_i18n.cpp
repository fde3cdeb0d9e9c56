// Window translation and the language box.
#include "FMain.h"

#include "ChartPage.h"
#include "DatiPage.h"
#include "ChartPlot.h"
#include "EvidencePage.h"
#include "QtTranslations.h"
#include "Translation.h"
#include "WindowTranslation.h"

#include <qcustomplot.h>

// The components whose Qt class alone does not tell their element kind.
static void markElementKinds(QWidget *ribMain, QWidget *bmMain, QWidget *Panel1)
{
    using namespace gl::refdb;
    setElementKind(ribMain, ElementKind::RibbonTab);
    setElementKind(bmMain, ElementKind::Toolbar);
    if (bmMain->windowTitle().isEmpty()) bmMain->setWindowTitle(QStringLiteral("Main"));
    setElementKind(Panel1, ElementKind::Panel);
    if (!Panel1->property(kCaptionProperty).isValid()) Panel1->setProperty(kCaptionProperty, QString());
}

void TFRM_Main::TraducoOggetti(QWidget *Form, const QString &loc_LinguaTarget, const QString &loc_LinguaAttuale)
{
    if (Form == this) markElementKinds(ribMain, bmMain, pageDati->Panel1);
    const gl::refdb::TranslationQueries q{qryCercoTraduzioneItaliano, qryCercoTraduzione, qryCreoRigaTraduzione};
    gl::refdb::WindowTranslationHooks hooks;
    hooks.seriesTitles = [this](QWidget *chart) {
        return chart == static_cast<QWidget *>(pageGrafici->Grafico) ? pageGrafici->seriesTitles() : QStringList();
    };
    hooks.setSeriesTitle = [this](QWidget *chart, int i, const QString &t) {
        if (chart == static_cast<QWidget *>(pageGrafici->Grafico)) pageGrafici->setSeriesTitle(i, t);
    };
    gl::refdb::translateWindow(
        Form,
        [&](const QString &text) { return gl::refdb::TraduciStringa(q, text, loc_LinguaTarget, loc_LinguaAttuale); },
        hooks);
    if (Form == this) pageGrafici->chartPlot->retranslate(); // axis title, gap bands, messages of the chart
}

void TFRM_Main::cbLinguaClick()
{
    LinguaAttuale = LinguaTarget;
    LinguaTarget = pageDati->cbLingua->currentData().toString();
    gl::refdb::useQtTranslations(LinguaTarget);
    TraducoOggetti(this, LinguaTarget, LinguaAttuale);
    EvidenzaEpisodi->redecode(); // the episodes' messages in the language now shown
    // The counters' tooltips too; a refresh still to come writes them itself.
    if (!EvidenzaEpisodi->refreshPending()) contatoriToolTip();
}

QString TFRM_Main::traduciTesto(const QString &italiano)
{
    const gl::refdb::TranslationQueries q{qryCercoTraduzioneItaliano, qryCercoTraduzione, qryCreoRigaTraduzione};
    try {
        const QString t = gl::refdb::TraduciStringa(q, italiano, LinguaTarget, QStringLiteral("IT"));
        return t.isEmpty() ? italiano : t;
    } catch (const std::exception &) {
        return italiano;
    }
}
