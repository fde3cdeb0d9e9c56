#include "ReportPdf.h"

#include "DateTime.h"

#include "Errors.h"
#include "GlyphRows.h"
#include "PdfPages.h"
#include "ReplacingFile.h"
#include "ShownText.h"
#include "ReportChart.h"
#include "ReportRecord.h"

#include <qcustomplot.h>

#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QFontMetricsF>
#include <QPdfWriter>

namespace gl::report {

namespace {

// QPdfWriter says nothing when the disk fills up: a file that does not end
// with the PDF trailer was cut short.
bool completePdf(const QString &path)
{
    QFile f(path);
    // A file under 64 bytes is refused first, so the seek to 32 bytes before the end cannot go
    // negative.
    if (!f.open(QIODevice::ReadOnly) || f.size() < 64) return false;
    f.seek(f.size() - 32);
    return f.read(32).contains("%%EOF");
}

// A text for the document's information (title, creator): one line. Its
// texts come from the device logs, and Qt also writes them as plain UTF-8
// into the XMP metadata, so a line break in a product code would start a line
// of its own in the file, for whatever reads the file by lines. Every run of
// control characters and line or paragraph separators becomes one blank.
QString pdfInfoText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool broken = false;
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category cat = QChar::category(c);
        if (cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph) {
            broken = true;
            continue;
        }
        if (broken && !out.isEmpty()) out += QLatin1Char(' ');
        broken = false;
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

// The painter does not exist yet during layout. The chart's drawing callback holds a reference to
// the caller's pointer, not its value, and so sees the painter set before pages.paint; a copy
// would stay null.
void layout(PdfPages &pages, const ReportContent &c, ReportChart *chart, QCPPainter *&painter)
{
    // With a content width of 500 points the chart is 275 high, and its heading asks for 299
    // points on one page.
    const double chartHeight = pages.contentWidth() * 0.55;
    for (size_t i = 0; i < c.blocks.size(); ++i) {
        const ReportBlock &b = c.blocks[i];
        switch (b.kind) {
        case ReportBlock::Kind::Heading:
            // The chart's heading goes to the page the chart goes to.
            if (chart && i + 1 < c.blocks.size() && c.blocks[i + 1].kind == ReportBlock::Kind::Chart)
                pages.keepTogether(chartHeight + 24);
            pages.heading(b.text);
            break;
        case ReportBlock::Kind::Paragraph:
            pages.paragraph(b.text, 9, b.bold);
            break;
        case ReportBlock::Kind::Table:
            pages.table(b.table);
            break;
        case ReportBlock::Kind::Chart:
            if (chart)
                pages.drawing(chartHeight,
                              [chart, &painter](QPainter &, const QRectF &r) { chart->paint(*painter, r); });
            break;
        }
    }
}

} // namespace

chart::ChartRowsStart reportChartStart(const ReportRequest &r)
{
    // The copy needs the first position, not the cursor: that goes back at once.
    const int cursor = r.log->recNo();
    const chart::ChartRowsStart start = chart::chartRowsStart(*r.log, dt::fromDate(r.from), dt::fromDate(r.to));
    if (cursor >= 0 && r.log->recNo() != cursor) r.log->moveTo(cursor);
    return start;
}

std::optional<ReportPrepared> prepareReport(const ReportRequest &r, const chart::ChartRowsStart &start,
                                            const WorkProgress &progress)
{
    ReportPrepared p;
    p.evidence = reportEvidence(r);
    std::optional<ReportChartRows> rows =
        readReportChartRows(*r.log, start, reportChartSeries(r.activeSeries, p.evidence.b.has_value()), progress);
    if (!rows) return std::nullopt;
    p.chart = std::move(*rows);
    return p;
}

ReportResult writeReport(const ReportRequest &request, const QString &path, record::ReportRegister *reg,
                         ReportPrepared *prepared, const WorkProgress &progress)
{
    // The register's number goes into the document, so it is taken before anything is laid out.
    struct Registration {
        record::ReportRegister *reg;
        ~Registration()
        {
            if (reg) reg->abandon();
        }
    } registration{reg};
    ReportRequest numbered;
    if (reg) {
        numbered = request;
        numbered.registerId = reg->begin();
    }
    const ReportRequest &r = reg ? numbered : request;
    std::optional<ReportPrepared> madeHere; // when the caller did not make them beforehand
    if (!prepared) prepared = &madeHere.emplace(*prepareReport(r, reportChartStart(r), {}));
    const evidence::Evidence e = std::move(prepared->evidence);
    const ReportContent c = buildReportContent(r, e);
    progress.position(0); // each step a caller may answer its own events after
    std::unique_ptr<ReportChart> chart;
    if (c.records > 0)
        chart = std::make_unique<ReportChart>(std::move(prepared->chart), *r.log, e, c.chartTitle, r.translate);

    progress.position(0);
    views::ReplacingFile file(path);
    ReportResult result;
    result.records = c.records;
    result.episodes = c.episodes;
    {
        QPdfWriter writer(&file.file());
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72); // the layout works in points
        writer.setCreator(pdfInfoText(programName()));
        writer.setTitle(pdfInfoText(c.chartTitle.join(QLatin1Char(' '))));
        if (reg)
            writer.setDocumentXmpMetadata(record::reportXmp(pdfInfoText(c.chartTitle.join(QLatin1Char(' '))),
                                                            pdfInfoText(programName()), r.registerId));

        QCPPainter *painter = nullptr;
        PdfPages pages(writer);
        layout(pages, c, chart.get(), painter);
        result.pages = pages.pageCount();
        progress.position(0);

        QCPPainter p;
        if (!p.begin(&writer)) throw UserError(views::cannotWriteText(file.target(), QStringLiteral("PDF non creato")));
        p.setMode(QCPPainter::pmVectorized);
        p.setMode(QCPPainter::pmNoCaching);
        p.setMode(QCPPainter::pmNonCosmetic);
        painter = &p;
        // The left part is the same on every page: laid out once.
        const QFont footerFont = pages.font(7.5);
        // The product code is the device's text: any length, any characters.
        // Its bidi controls are shown escaped, and the line is cut before the
        // page number's place (room for "9999 / 9999").
        const QFontMetricsF fm(footerFont, &writer);
        const qreal room = pages.footerBand().width() - fm.horizontalAdvance(QStringLiteral("  9999 / 9999  "));
        const QString footer = fm.elidedText(escapedForDisplay(c.footer), Qt::ElideMiddle, room);
        const std::vector<QGlyphRun> left =
            layoutLine(footer, footerFont, &writer, QPointF(PdfPages::kMargin, pages.footerBand().top() + 3));
        pages.paint(p, [&](QPainter &fp, const QRectF &band, int n, int total) {
            fp.setPen(QPen(QColor(0x80, 0x80, 0x80), 0.5));
            fp.drawLine(band.topLeft(), band.topRight());
            fp.setFont(footerFont);
            fp.setPen(QColor(0x40, 0x40, 0x40));
            for (const QGlyphRun &run : left) fp.drawGlyphRun(QPointF(0, 0), run);
            fp.drawText(band.adjusted(0, 3, 0, 0), Qt::AlignRight | Qt::AlignTop,
                        QStringLiteral("%1 / %2").arg(n).arg(total));
            if (n == 1) progress.maximum(total);
            progress.position(n);
            progress.throwIfStopped();
        });
        if (!p.end()) throw UserError(views::cannotWriteText(file.target(), QStringLiteral("PDF non completato")));
    }
    progress.position(result.pages);
    // Reading the file back and syncing it wait on the disk: set aside, so a caller can keep answering.
    bool whole = false;
    progress.aside([&] { whole = file.file().flush() && completePdf(file.tempPath()); });
    if (!whole) throw UserError(views::cannotWriteText(file.target(), QStringLiteral("PDF incompleto (disco pieno?)")));
    if (reg) {
        reg->record(QFileInfo(file.target()).fileName(), file.tempPath(),
                    r.generatedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), reportFacts(r));
        result.registerId = r.registerId;
        progress.position(result.pages);
    }
    progress.aside([&] { file.commit(); });
    if (reg) {
        reg->commit();
        registration.reg = nullptr;
    }
    return result;
}

} // namespace gl::report
