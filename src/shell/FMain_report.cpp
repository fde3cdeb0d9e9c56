// "Rapporto PDF": the report of the range of the chart's date editors, in
// the language shown, with the alarm delay of "Episodi", listing what the
// user chooses (summary, alarms, every episode). The document itself is
// gl::report::writeReport.
#include "SettingsFolder.h"
#include "FMain.h"

#include "Cabinet.h"
#include "ChartPage.h"
#include "ChartPlot.h"
#include "ChartSeries.h"
#include "DateTime.h"
#include "EvidencePage.h"
#include "NoteAuthor.h"
#include "Prompts.h"
#include "ReportFile.h"
#include "ReportFolder.h"
#include "ReportPdf.h"
#include "ReportRecord.h"
#include "ReportTexts.h"
#include "WaitCursor.h"

void TFRM_Main::dxBarRapportoPDFClick()
{
    if (refusedWhileBusy()) return;
    // The range of the date editors and the alarm delay of "Episodi", as the cabinet keeps them.
    gl::report::ReportRequest r = gl::report::cabinetReportRequest(*cabinet);
    const auto translate = gl::report::dictionaryTranslation(
        {qryCercoTraduzioneItaliano, qryCercoTraduzione, qryCreoRigaTraduzione}, LinguaTarget);
    // How much the report lists: the summary alone, the alarms with what
    // happened around them, or every episode.
    QStringList scopes;
    for (const QString &label : gl::report::scopeLabels()) scopes << translate(label);
    const std::optional<int> scope = gl::prompts().choice(translate(QStringLiteral("Rapporto PDF")),
                                                          translate(QStringLiteral("Contenuto del rapporto")), scopes,
                                                          int(gl::report::kDefaultScope));
    if (!scope) return;
    r.scope = gl::report::ReportScope(*scope);
    const std::optional<QString> chosen =
        gl::prompts().saveFile(gl::report::pdfSaveRequest(gl::dt::fromDate(r.from), gl::dt::fromDate(r.to)));
    if (!chosen) return;
    const std::optional<QString> target = gl::report::confirmPdfTarget(*chosen);
    if (!target) return;
    gl::refuseSettingsFolderTarget(*target);
    // Who reviews it goes into "Verifica"; left empty (or the box closed) the
    // lines stay blank, to be signed by hand.
    const std::optional<QString> reviewer =
        gl::prompts().inputText(traduciTesto(QStringLiteral("Rapporto PDF")),
                                traduciTesto(QStringLiteral("Verificato da")), gl::record::rememberedAuthor(), false);
    r.reviewer = reviewer.value_or(QString()).trimmed();
    gl::record::rememberAuthor(r.reviewer);

    gl::WaitCursor wait;
    r.generatedAt = QDateTime::currentDateTime();
    r.translate = translate;
    r.messages = [this](const QString &family, int32_t code) { return messaggiEvento(family, code); };
    for (int i = 0; i < gl::chart::kSeriesCount; ++i) r.activeSeries.push_back(pageGrafici->chartPlot->isActive(i));
    // The notes in force go under their episodes, and the report into the register.
    gl::report::attachNotes(r, SQLConnection, *cabinet);
    // The evidence and the chart's rows take long with a year loaded: made on
    // a worker (they only read the log), the pages laid out here after.
    const gl::chart::ChartRowsStart start = gl::report::reportChartStart(r);
    std::optional<gl::report::ReportPrepared> prepared;
    const bool ready = workApart([&](const gl::WorkProgress &progress) {
        prepared = gl::report::prepareReport(r, start, progress);
        return prepared.has_value();
    });
    if (!ready) return; // cancelled: nothing written, nothing registered
    // The pages are painted here (the chart is a widget), the window answering between them.
    gl::record::ReportRegister reg(SQLConnection);
    const bool written = workHere([&](const gl::WorkProgress &progress) {
        gl::report::writeReport(r, *target, &reg, &*prepared, progress);
        return true;
    });
    if (written) showSaved(*target);
}
