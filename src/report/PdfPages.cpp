#include "PdfPages.h"

#include "GlyphRows.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLineF>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace gl::report {

namespace {
constexpr double kCellPad = 2.5;
constexpr int kWrap = Qt::TextWordWrap;
constexpr quint32 kLineEnd = 0xfffffffeu; // between a glyph cell's lines in the pool
} // namespace

PdfPages::PdfPages(QPdfWriter &writer) : writer_(writer) { newPage(); }

QFont PdfPages::font(double size, bool bold) const
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(size);
    f.setBold(bold);
    // Without ligatures: "Verifica" must read back as the word it is, not
    // with the one glyph "ﬁ" that text extraction and search then find.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QFont PdfPages::monoFont(double size) const
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(size);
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
// (no text layout needed), or as glyphs when the table's font allows; the
// others wrap inside their rectangle.
struct Cell {
    QString text;
    double width = 0; // of a single line
    bool single = true;
    int lines = 0;         // > 0: drawn as glyphs, this many lines
    size_t glyphFirst = 0; // in the table's glyph pool, the lines one after another
};

struct Row {
    double top = 0, height = 0;
    bool head = false, shaded = false;
    bool group = false; // heads a group: its one text runs across the table
    int spanFrom = -1;  // a note: this cell runs on to the right edge
    std::vector<Cell> cells;
};

// What every page's part of one table shares.
struct TableStyle {
    std::vector<double> x; // column edges
    std::vector<Qt::Alignment> align;
    QFont bodyFont, headFont;
    double bodyAscent = 0, headAscent = 0, lineStep = 0;
    double padY = kCellPad;                 // above and below a row's text
    std::unique_ptr<GlyphFont> glyphs;      // the body's font, when its cells can be drawn as glyphs
    std::vector<quint32> pool;              // the glyphs of those cells
    std::unique_ptr<GlyphFont> groupGlyphs; // its bold, for the group rows
    std::vector<quint32> groupPool;
    // The header row laid out once, relative to the row's top, for the
    // pages a long table repeats it on; empty when it is drawn as text.
    std::vector<QGlyphRun> headRuns;
    bool rowRules = true; // a rule under every row, or only under the header and the last row

    QRectF box(const Row &r, size_t c) const
    {
        const double right = int(c) == r.spanFrom ? x.back() : x[c + 1];
        return QRectF(x[c] + kCellPad, r.top + padY, right - x[c] - 2 * kCellPad, r.height - 2 * padY);
    }
    Qt::Alignment alignOf(const Row &r, size_t c) const { return int(c) == r.spanFrom ? Qt::AlignLeft : align[c]; }
};

// The rows of one table on one page, drawn in one go: fills, then text,
// then rules, so the PDF changes pen and font a few times a page, not per cell.
struct TableSlice {
    std::shared_ptr<TableStyle> style;
    std::vector<Row> rows;

    void paint(QPainter &p) const
    {
        const TableStyle &s = *style;
        const std::vector<double> &x = s.x;
        // One fill per colour and page.
        QList<QRectF> heads, groups, shaded;
        for (const Row &r : rows)
            if (r.head || r.group || r.shaded)
                (r.head    ? heads
                 : r.group ? groups
                           : shaded)
                    .append(QRectF(x.front(), r.top, x.back() - x.front(), r.height));
        p.setPen(Qt::NoPen);
        const auto fill = [&p](const QList<QRectF> &rects, const QColor &c) {
            if (rects.isEmpty()) return;
            p.setBrush(c);
            p.drawRects(rects.constData(), int(rects.size()));
        };
        fill(heads, QColor(0xdd, 0xe4, 0xee));
        fill(groups, QColor(0xe8, 0xec, 0xf2));
        fill(shaded, QColor(0xf4, 0xf6, 0xf9));
        p.setBrush(Qt::NoBrush);

        p.setPen(Qt::black);
        std::optional<GlyphBatch> batch, groupBatch;
        if (s.glyphs) batch.emplace(*s.glyphs);
        if (s.groupGlyphs) groupBatch.emplace(*s.groupGlyphs);
        bool headFontSet = false;
        p.setFont(s.bodyFont);
        for (const Row &r : rows) {
            const bool bold = r.head || r.group;
            const double ascent = bold ? s.headAscent : s.bodyAscent;
            if (r.head && !s.headRuns.empty()) {
                for (const QGlyphRun &run : s.headRuns) p.drawGlyphRun(QPointF(0, r.top), run);
                continue;
            }
            if (bold != headFontSet) {
                p.setFont(bold ? s.headFont : s.bodyFont);
                headFontSet = bold;
            }
            if (r.group && r.cells.front().lines > 0) {
                const Cell &cell = r.cells.front();
                groupBatch->add(s.groupPool, cell.glyphFirst, size_t(cell.width / s.groupGlyphs->advance()),
                                QPointF(std::ceil(x.front() + kCellPad), std::round(r.top + s.padY + s.bodyAscent)));
                continue;
            }
            if (r.group) {
                p.drawText(QPointF(x.front() + kCellPad, r.top + s.padY + ascent), r.cells.front().text);
                continue;
            }
            for (size_t c = 0; c < r.cells.size(); ++c) {
                const Cell &cell = r.cells[c];
                if (cell.text.isEmpty()) continue;
                const QRectF box = s.box(r, c);
                const Qt::Alignment align = s.alignOf(r, c);
                if (cell.lines > 0) {
                    addGlyphs(*batch, cell, align, box);
                    continue;
                }
                if (!cell.single) {
                    p.drawText(box, int(align | Qt::AlignTop) | kWrap, cell.text);
                    continue;
                }
                double left = box.left();
                if (align & Qt::AlignRight) left = box.right() - cell.width;
                else if (align & Qt::AlignHCenter) left = box.left() + (box.width() - cell.width) / 2;
                p.drawText(QPointF(left, box.top() + ascent), cell.text);
            }
        }
        if (batch) batch->draw(p);
        if (groupBatch) groupBatch->draw(p);

        QList<QLineF> rules;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row &r = rows[i];
            if (r.head) rules.append(QLineF(x.front(), r.top, x.back(), r.top));
            if (s.rowRules || r.head || i + 1 == rows.size())
                rules.append(QLineF(x.front(), r.top + r.height, x.back(), r.top + r.height));
        }
        p.setPen(QPen(QColor(0xa0, 0xa8, 0xb4), 0.4));
        p.drawLines(rules.constData(), int(rules.size()));
    }

    // A glyph cell: whole points, each line on its own baseline.
    void addGlyphs(GlyphBatch &batch, const Cell &cell, Qt::Alignment align, const QRectF &box) const
    {
        const TableStyle &s = *style;
        double left = std::ceil(box.left());
        if (align & Qt::AlignRight) left = std::floor(box.right()) - cell.width;
        else if (align & Qt::AlignHCenter) left = std::round(box.left() + (box.width() - cell.width) / 2);
        double baseline = std::round(box.top() + s.bodyAscent);
        size_t at = cell.glyphFirst;
        for (int line = 0; line < cell.lines; ++line) {
            size_t end = at;
            while (end < s.pool.size() && s.pool[end] != kLineEnd) ++end;
            batch.add(s.pool, at, end - at, QPointF(left, baseline));
            at = end + 1;
            baseline += s.lineStep;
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
    auto style = std::make_shared<TableStyle>();
    TableStyle &s = *style;
    s.x.assign(size_t(cols) + 1, kMargin);
    for (int c = 0; c < cols; ++c) {
        s.x[size_t(c) + 1] = s.x[size_t(c)] + contentWidth() * widthOf(c) / total;
        s.align.push_back(c < int(t.align.size()) ? t.align[size_t(c)] : Qt::AlignLeft);
    }
    s.bodyFont = t.monospace ? monoFont(t.fontSize) : font(t.fontSize);
    s.headFont = font(t.fontSize, true);
    const QFontMetricsF bodyMetrics(s.bodyFont, &writer_), headMetrics(s.headFont, &writer_);
    s.bodyAscent = bodyMetrics.ascent();
    s.headAscent = headMetrics.ascent();
    s.lineStep = std::round(bodyMetrics.lineSpacing());
    // Asked once: each call goes to the font database.
    const double bodyHeight = bodyMetrics.height(), headHeight = headMetrics.height();
    if (t.monospace) {
        s.glyphs = std::make_unique<GlyphFont>(s.bodyFont, &writer_);
        QFont bold = s.bodyFont;
        bold.setBold(true);
        s.groupGlyphs = std::make_unique<GlyphFont>(bold, &writer_);
        if (!s.glyphs->usable() || !s.groupGlyphs->usable() || s.glyphs->advance() != s.groupGlyphs->advance()) {
            s.glyphs.reset();
            s.groupGlyphs.reset();
        }
    }
    // A long list packs its rows: less room around the text, whole-point rows
    // (short numbers in the PDF), shading alone to tell the rows apart.
    const bool compact = s.glyphs != nullptr;
    if (compact) {
        s.padY = 1;
        s.rowRules = false;
    }
    const auto rowHeight = [&](double textHeight) {
        const double h = textHeight + 2 * s.padY;
        return compact ? std::ceil(h - 1e-6) : h;
    };

    // Lines of a cell drawn as glyphs, each fitting its column; false when
    // the cell needs Qt's text layout.
    const auto asGlyphs = [&](Cell &cell, double room) {
        const size_t first = s.pool.size();
        const QStringView text(cell.text);
        int lines = 0;
        double widest = 0;
        for (qsizetype from = 0;;) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), from);
            const size_t at = s.pool.size();
            if (!s.glyphs->glyphs(text.mid(from, end < 0 ? -1 : end - from), s.pool)) {
                widest = room + 1; // drawn as text
                break;
            }
            widest = std::max(widest, double(s.pool.size() - at) * s.glyphs->advance());
            s.pool.push_back(kLineEnd);
            ++lines;
            if (end < 0 || widest > room) break;
            from = end + 1;
        }
        if (widest > room) {
            s.pool.resize(first);
            return false;
        }
        cell.glyphFirst = first;
        cell.lines = lines;
        cell.width = widest;
        return true;
    };

    // A year's episode list repeats the same kinds and durations thousands of times.
    QHash<QString, double> advances;
    const auto measure = [&](const QStringList &texts, bool head, bool note = false) {
        const QFontMetricsF &m = head ? headMetrics : bodyMetrics;
        Row row;
        row.head = head;
        // A note's last cell reaches the right edge; no cell follows it.
        const int count = note ? std::clamp(int(texts.size()), 1, cols) : cols;
        if (note) row.spanFrom = count - 1;
        row.cells.reserve(size_t(count));
        const double lineHeight = head ? headHeight : bodyHeight;
        double h = lineHeight;
        for (int c = 0; c < count; ++c) {
            Cell cell;
            cell.text = c < texts.size() ? texts[c] : QString();
            const double right = c == row.spanFrom ? s.x.back() : s.x[size_t(c) + 1];
            const double room = right - s.x[size_t(c)] - 2 * kCellPad;
            const bool multiLine = cell.text.contains(QLatin1Char('\n'));
            // Several lines as glyphs only where they line up on the left.
            if (!head && s.glyphs && !cell.text.isEmpty() &&
                (!multiLine || s.alignOf(row, size_t(c)) == Qt::AlignLeft) && asGlyphs(cell, room)) {
                h = std::max(h, lineHeight + (cell.lines - 1) * s.lineStep);
                row.cells.push_back(std::move(cell));
                continue;
            }
            if (!multiLine) {
                auto it = head ? advances.end() : advances.find(cell.text);
                if (it == advances.end()) it = advances.insert(cell.text, m.horizontalAdvance(cell.text));
                cell.width = head ? m.horizontalAdvance(cell.text) : *it;
            }
            if (multiLine || cell.width > room) {
                cell.single = false;
                h = std::max(h, m.boundingRect(QRectF(0, 0, room, 1e6), kWrap, cell.text).height());
            }
            row.cells.push_back(std::move(cell));
        }
        row.height = rowHeight(h);
        return row;
    };
    auto slice = std::make_shared<TableSlice>();
    slice->style = style;
    const auto flush = [&] {
        if (slice->rows.empty()) return;
        add([slice](QPainter &p) { slice->paint(p); });
        slice = std::make_shared<TableSlice>();
        slice->style = style;
    };

    const Row head = measure(t.header, true);
    // A header of single lines is laid out once and drawn as glyphs on every page.
    if (std::all_of(head.cells.begin(), head.cells.end(), [](const Cell &c) { return c.single; })) {
        for (size_t c = 0; c < head.cells.size(); ++c) {
            const Cell &cell = head.cells[c];
            if (cell.text.isEmpty()) continue;
            const QRectF box = s.box(head, c);
            double left = box.left();
            if (s.align[c] & Qt::AlignRight) left = box.right() - cell.width;
            else if (s.align[c] & Qt::AlignHCenter) left = box.left() + (box.width() - cell.width) / 2;
            for (const QGlyphRun &run : layoutLine(cell.text, s.headFont, &writer_, QPointF(left, s.padY)))
                s.headRuns.push_back(run);
        }
        s.headRuns = mergeRuns(s.headRuns);
    }
    const double groupHeight = rowHeight(s.groupGlyphs ? bodyHeight : headHeight);
    // The header row stays with the first row, and a group row with the row after it.
    double firstH = 0;
    if (!t.groups.empty() && t.groups.front() == 0) firstH = 2 * groupHeight;
    else if (!t.rows.empty()) firstH = measure(t.rows.front(), false).height;
    if (compact) y_ = std::ceil(y_);
    ensure(head.height + firstH);
    const auto place = [&](Row r) {
        r.top = y_;
        y_ += r.height;
        slice->rows.push_back(std::move(r));
    };
    place(head);
    // The group the rows placed belong to, repeated on the pages it continues on.
    std::optional<Row> group;
    const auto breakPage = [&] {
        flush();
        newPage();
        place(head);
    };
    int onPage = 0;
    size_t nextGroup = 0, nextNote = 0;
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const QStringList &texts = t.rows[i];
        if (nextGroup < t.groups.size() && t.groups[nextGroup] == i) {
            ++nextGroup;
            Row g;
            g.group = true;
            g.height = groupHeight;
            Cell cell;
            cell.text = texts.value(0);
            const size_t at = s.groupPool.size();
            if (s.groupGlyphs && s.groupGlyphs->glyphs(cell.text, s.groupPool)) {
                cell.glyphFirst = at;
                cell.lines = 1;
                cell.width = double(s.groupPool.size() - at) * s.groupGlyphs->advance();
            }
            g.cells.push_back(std::move(cell));
            // Never the last row of a page: the rows it heads follow it.
            if (2 * g.height > remaining()) breakPage();
            group = g;
            place(std::move(g));
            onPage = 0;
            continue;
        }
        const bool note = nextNote < t.notes.size() && t.notes[nextNote] == i;
        if (note) ++nextNote;
        Row r = measure(texts, false, note);
        if (r.height > remaining()) {
            breakPage();
            if (group) place(*group);
            onPage = 0;
        }
        // A note is shaded as the row it belongs to.
        r.shaded = note ? onPage > 0 && (onPage - 1) % 2 == 1 : onPage++ % 2 == 1;
        place(std::move(r));
    }
    flush();
    y_ += 6;
}

void PdfPages::paint(QPainter &p, const std::function<void(QPainter &, const QRectF &, int, int)> &footer)
{
    const QRectF band = footerBand();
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
