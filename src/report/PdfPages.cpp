#include "PdfPages.h"

#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <memory>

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

namespace {

// A cell as measured: most cells are one line that fits, drawn at a point
// (no text layout needed); the others wrap inside their rectangle.
struct Cell {
    QString text;
    double width = 0; // of a single line
    bool single = true;
};

struct Row {
    double top = 0, height = 0;
    bool head = false, shaded = false;
    std::vector<Cell> cells;
};

// The rows of one table on one page, drawn in one go: fills, then text,
// then rules, so the PDF changes pen and font a few times a page, not per cell.
struct TableSlice {
    std::vector<double> x; // column edges
    std::vector<Qt::Alignment> align;
    std::vector<Row> rows;
    QFont bodyFont, headFont;
    double bodyAscent = 0, headAscent = 0;

    void paint(QPainter &p) const
    {
        p.setPen(Qt::NoPen);
        for (const Row &r : rows)
            if (r.head || r.shaded)
                p.fillRect(QRectF(x.front(), r.top, x.back() - x.front(), r.height),
                           r.head ? QColor(0xdd, 0xe4, 0xee) : QColor(0xf4, 0xf6, 0xf9));
        p.setPen(Qt::black);
        bool headFontSet = false;
        p.setFont(bodyFont);
        for (const Row &r : rows) {
            if (r.head != headFontSet) {
                p.setFont(r.head ? headFont : bodyFont);
                headFontSet = r.head;
            }
            const double ascent = r.head ? headAscent : bodyAscent;
            for (size_t c = 0; c < r.cells.size(); ++c) {
                const Cell &cell = r.cells[c];
                if (cell.text.isEmpty()) continue;
                const QRectF box(x[c] + kCellPad, r.top + kCellPad, x[c + 1] - x[c] - 2 * kCellPad,
                                 r.height - 2 * kCellPad);
                if (!cell.single) {
                    p.drawText(box, int(align[c] | Qt::AlignTop) | kWrap, cell.text);
                    continue;
                }
                double left = box.left();
                if (align[c] & Qt::AlignRight) left = box.right() - cell.width;
                else if (align[c] & Qt::AlignHCenter) left = box.left() + (box.width() - cell.width) / 2;
                p.drawText(QPointF(left, box.top() + ascent), cell.text);
            }
        }
        p.setPen(QPen(QColor(0xa0, 0xa8, 0xb4), 0.4));
        for (const Row &r : rows) {
            p.drawLine(QPointF(x.front(), r.top + r.height), QPointF(x.back(), r.top + r.height));
            if (r.head) p.drawLine(QPointF(x.front(), r.top), QPointF(x.back(), r.top));
        }
    }
};

} // namespace

void PdfPages::table(const TextTable &t)
{
    const int cols = int(t.header.size());
    if (cols == 0) return;
    const auto widthOf = [&](int c) { return c < int(t.widths.size()) ? t.widths[size_t(c)] : 1.0; };
    double total = 0;
    for (int c = 0; c < cols; ++c) total += widthOf(c);
    auto slice = std::make_shared<TableSlice>();
    slice->x.assign(size_t(cols) + 1, kMargin);
    for (int c = 0; c < cols; ++c) {
        slice->x[size_t(c) + 1] = slice->x[size_t(c)] + contentWidth() * widthOf(c) / total;
        slice->align.push_back(c < int(t.align.size()) ? t.align[size_t(c)] : Qt::AlignLeft);
    }
    slice->bodyFont = font(t.fontSize);
    slice->headFont = font(t.fontSize, true);
    const QFontMetricsF bodyMetrics(slice->bodyFont, &writer_), headMetrics(slice->headFont, &writer_);
    slice->bodyAscent = bodyMetrics.ascent();
    slice->headAscent = headMetrics.ascent();

    // A year's episode list repeats the same kinds and durations thousands of times.
    QHash<QString, double> advances;
    const auto measure = [&](const QStringList &texts, bool head) {
        const QFontMetricsF &m = head ? headMetrics : bodyMetrics;
        Row row;
        row.head = head;
        double h = m.height();
        for (int c = 0; c < cols; ++c) {
            Cell cell;
            cell.text = c < texts.size() ? texts[c] : QString();
            const double room = slice->x[size_t(c) + 1] - slice->x[size_t(c)] - 2 * kCellPad;
            if (!cell.text.contains(QLatin1Char('\n'))) {
                auto it = head ? advances.end() : advances.find(cell.text);
                if (it == advances.end()) it = advances.insert(cell.text, m.horizontalAdvance(cell.text));
                cell.width = head ? m.horizontalAdvance(cell.text) : *it;
            }
            if (cell.text.contains(QLatin1Char('\n')) || cell.width > room) {
                cell.single = false;
                h = std::max(h, m.boundingRect(QRectF(0, 0, room, 1e6), kWrap, cell.text).height());
            }
            row.cells.push_back(std::move(cell));
        }
        row.height = h + 2 * kCellPad;
        return row;
    };
    const auto flush = [&] {
        if (slice->rows.empty()) return;
        add([slice](QPainter &p) { slice->paint(p); });
        auto next = std::make_shared<TableSlice>(*slice);
        next->rows.clear();
        slice = next;
    };

    const Row head = measure(t.header, true);
    const double firstH = t.rows.empty() ? 0 : measure(t.rows.front(), false).height;
    ensure(head.height + firstH);
    const auto placeHead = [&] {
        Row h = head;
        h.top = y_;
        y_ += h.height;
        slice->rows.push_back(std::move(h));
    };
    placeHead();
    int onPage = 0;
    for (const QStringList &texts : t.rows) {
        Row r = measure(texts, false);
        if (r.height > remaining()) {
            flush();
            newPage();
            placeHead();
            onPage = 0;
        }
        r.top = y_;
        r.shaded = onPage++ % 2 == 1;
        y_ += r.height;
        slice->rows.push_back(std::move(r));
    }
    flush();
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
