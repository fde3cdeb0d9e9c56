#include "PdfPages.h"

#include <QFontMetricsF>
#include <algorithm>

namespace gl::report {

namespace {
constexpr double kCellPad = 2.5;
constexpr int kWrap = Qt::TextWordWrap;
} // namespace

PdfPages::PdfPages(QPdfWriter &writer) : writer_(writer) { newPage(); }

QFont PdfPages::font(double size, bool bold) const
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

double PdfPages::textHeight(const QString &text, const QFont &f, double width) const
{
    const QFontMetricsF m(f, &writer_);
    if (text.isEmpty()) return m.height();
    return m.boundingRect(QRectF(0, 0, width, 1e6), kWrap, text).height();
}

void PdfPages::newPage()
{
    pages_.emplace_back();
    y_ = kMargin;
}

void PdfPages::ensure(double height)
{
    // A block taller than a page gets a page of its own rather than an endless loop.
    if (height > remaining() && y_ > kMargin) newPage();
}

void PdfPages::heading(const QString &text, double size)
{
    const QFont f = font(size, true);
    const double h = textHeight(text, f, contentWidth());
    // A heading never stands alone at the foot of a page.
    ensure(h + 40);
    const QRectF r(kMargin, y_, contentWidth(), h);
    add([r, f, text](QPainter &p) {
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(r, kWrap, text);
    });
    y_ += h + size * 0.4;
}

void PdfPages::paragraph(const QString &text, double size, bool bold)
{
    const QFont f = font(size, bold);
    const double h = textHeight(text, f, contentWidth());
    ensure(h);
    const QRectF r(kMargin, y_, contentWidth(), h);
    add([r, f, text](QPainter &p) {
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(r, kWrap, text);
    });
    y_ += h + 2;
}

void PdfPages::drawing(double height, std::function<void(QPainter &, const QRectF &)> draw)
{
    ensure(height);
    const QRectF r(kMargin, y_, contentWidth(), height);
    add([r, draw = std::move(draw)](QPainter &p) {
        p.save();
        draw(p, r);
        p.restore();
    });
    y_ += height;
}

void PdfPages::table(const TextTable &t)
{
    const int cols = int(t.header.size());
    if (cols == 0) return;
    double total = 0;
    for (int c = 0; c < cols; ++c) total += c < int(t.widths.size()) ? t.widths[size_t(c)] : 1.0;
    std::vector<double> x(size_t(cols) + 1, kMargin);
    for (int c = 0; c < cols; ++c)
        x[size_t(c) + 1] = x[size_t(c)] + contentWidth() * (c < int(t.widths.size()) ? t.widths[size_t(c)] : 1.0) / total;
    const QFont bodyFont = font(t.fontSize);
    const QFont headFont = font(t.fontSize, true);

    const auto rowHeight = [&](const QStringList &cells, const QFont &f) {
        double h = 0;
        for (int c = 0; c < cols; ++c)
            h = std::max(h, textHeight(c < cells.size() ? cells[c] : QString(), f, x[size_t(c) + 1] - x[size_t(c)] - 2 * kCellPad));
        return h + 2 * kCellPad;
    };
    const auto alignOf = [&](int c) {
        return Qt::Alignment(c < int(t.align.size()) ? t.align[size_t(c)] : Qt::AlignLeft) | Qt::AlignTop;
    };
    const auto placeRow = [&](const QStringList &cells, double h, bool head, bool shaded) {
        const double top = y_;
        std::vector<QRectF> rects;
        for (int c = 0; c < cols; ++c) rects.emplace_back(x[size_t(c)], top, x[size_t(c) + 1] - x[size_t(c)], h);
        std::vector<Qt::Alignment> aligns;
        for (int c = 0; c < cols; ++c) aligns.push_back(alignOf(c));
        add([rects, aligns, cells, head, shaded, f = head ? headFont : bodyFont](QPainter &p) {
            const QRectF row(rects.front().topLeft(), rects.back().bottomRight());
            if (head) p.fillRect(row, QColor(0xdd, 0xe4, 0xee));
            else if (shaded) p.fillRect(row, QColor(0xf4, 0xf6, 0xf9));
            p.setFont(f);
            p.setPen(Qt::black);
            for (size_t c = 0; c < rects.size(); ++c)
                if (qsizetype(c) < cells.size())
                    p.drawText(rects[c].adjusted(kCellPad, kCellPad, -kCellPad, -kCellPad), int(aligns[c]) | kWrap,
                               cells[qsizetype(c)]);
            p.setPen(QPen(QColor(0xa0, 0xa8, 0xb4), 0.4));
            p.drawLine(row.bottomLeft(), row.bottomRight());
            if (head) p.drawLine(row.topLeft(), row.topRight());
        });
        y_ += h;
    };

    const double headH = rowHeight(t.header, headFont);
    const double firstH = t.rows.empty() ? 0 : rowHeight(t.rows.front(), bodyFont);
    ensure(headH + firstH);
    placeRow(t.header, headH, true, false);
    int onPage = 0;
    for (const QStringList &r : t.rows) {
        const double h = rowHeight(r, bodyFont);
        if (h > remaining()) {
            newPage();
            placeRow(t.header, headH, true, false);
            onPage = 0;
        }
        placeRow(r, h, false, onPage % 2 == 1);
        ++onPage;
    }
    y_ += 6;
}

void PdfPages::paint(QPainter &p, const std::function<void(QPainter &, const QRectF &, int, int)> &footer)
{
    const QRectF band(kMargin, kPageHeight - kMargin - kFooterHeight + 8, contentWidth(), kFooterHeight - 8);
    const int n = pageCount();
    for (int i = 0; i < n; ++i) {
        if (i > 0) writer_.newPage();
        for (const Op &op : pages_[size_t(i)]) op(p);
        if (footer) {
            p.save();
            footer(p, band, i + 1, n);
            p.restore();
        }
    }
}

} // namespace gl::report
