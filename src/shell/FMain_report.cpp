// "Rapporto PDF": the report of the range of the chart's date editors, in
// the language shown, with the alarm delay of "Episodi". The document
// itself is gl::report::writeReport.
#include "FMain.h"

#include "ChartPlot.h"
#include "ChartSeries.h"
#include "DateTime.h"
#include "EvidencePage.h"
#include "Prompts.h"
#include "ReportFile.h"
#include "ReportPdf.h"
#include "ReportTexts.h"
#include "WaitCursor.h"

#include <QSpinBox>

void TFRM_Main::dxBarRapportoPDFClick()
{
    const QDate from = edDataDa->date(), to = edDataA->date();
    const std::optional<QString> chosen =
        gl::prompts().saveFile(gl::report::pdfSaveRequest(gl::dt::fromDate(from), gl::dt::fromDate(to)));
    if (!chosen) return;
    const std::optional<QString> target = gl::report::confirmPdfTarget(*chosen);
    if (!target) return;

    gl::WaitCursor wait;
    gl::report::ReportRequest r;
    r.log = cdsLog.get();
    r.minMax = cdsMinMax.get();
    r.productCode = lbProductCodeLetto->text();
    r.files = reportFiles;
    r.from = from;
    r.to = to;
    // The alarm delay of the page "Episodi", so both tell the same alarms.
    r.delayS = int64_t(EvidenzaEpisodi->edRitardoAllarme->value()) * 60;
    r.generatedAt = QDateTime::currentDateTime();
    r.translate = gl::report::dictionaryTranslation(
        {qryCercoTraduzioneItaliano, qryCercoTraduzione, qryCreoRigaTraduzione}, LinguaTarget);
    r.messages = [this](const QString &family, int32_t code) { return messaggiEvento(family, code); };
    for (int i = 0; i < gl::chart::kSeriesCount; ++i) r.activeSeries.push_back(chartPlot->isActive(i));
    gl::report::writeReport(r, *target);
    showSaved(*target);
}
