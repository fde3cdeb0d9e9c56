// "Rapporto PDF": the report of the range of the chart's date editors, in
// the language shown, with the alarm delay of "Episodi". The document
// itself is gl::report::writeReport.
#include "SettingsFolder.h"
#include "FMain.h"

#include "Cabinet.h"
#include "ChartPage.h"
#include "ChartPlot.h"
#include "ChartSeries.h"
#include "DateTime.h"
#include "Prompts.h"
#include "ReportFile.h"
#include "ReportFolder.h"
#include "ReportPdf.h"
#include "ReportTexts.h"
#include "WaitCursor.h"

void TFRM_Main::dxBarRapportoPDFClick()
{
    // The range of the date editors and the alarm delay of "Episodi", as the cabinet keeps them.
    gl::report::ReportRequest r = gl::report::cabinetReportRequest(*cabinet);
    const std::optional<QString> chosen =
        gl::prompts().saveFile(gl::report::pdfSaveRequest(gl::dt::fromDate(r.from), gl::dt::fromDate(r.to)));
    if (!chosen) return;
    const std::optional<QString> target = gl::report::confirmPdfTarget(*chosen);
    if (!target) return;
    gl::refuseSettingsFolderTarget(*target);

    gl::WaitCursor wait;
    r.generatedAt = QDateTime::currentDateTime();
    r.translate = gl::report::dictionaryTranslation(
        {qryCercoTraduzioneItaliano, qryCercoTraduzione, qryCreoRigaTraduzione}, LinguaTarget);
    r.messages = [this](const QString &family, int32_t code) { return messaggiEvento(family, code); };
    for (int i = 0; i < gl::chart::kSeriesCount; ++i) r.activeSeries.push_back(pageGrafici->chartPlot->isActive(i));
    gl::report::writeReport(r, *target);
    showSaved(*target);
}
