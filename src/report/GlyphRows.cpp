/*
 * Turns text into glyph indexes for a monospaced font and draws many cells as one glyph run.
 * GlyphFont checks the font once, then appends a text's glyphs to a pool shared by the caller;
 * GlyphBatch places slices of that pool at a fixed step and draws them together. A batch keeps a
 * reference to its GlyphFont, which must outlive it. Two helpers lay out a line through Qt and
 * join runs.
 */
#include "GlyphRows.h"

#include <QFont>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace gl::report {

namespace {

// Marks both a cache entry not yet looked up and a character the font lacks, so a lacking
// character is looked up again each time.
constexpr quint32 kUnknown = 0xffffffffu;
constexpr quint32 kSpace = 0; // never drawn: glyph 0 is the font's "missing" glyph

// Characters that stand alone as one glyph each: no combining marks, no
// scripts that join or reorder.
bool simpleCharacter(char16_t c)
{
    if (c < 0x20 || (c >= 0x7f && c < 0xa0)) return false; // controls
    if (c >= 0x0300 && c < 0x0370) return false;           // combining marks
    // Accepts all that is left below 0x0530, so the two refusals above must come first.
    if (c < 0x0530) return true;                           // Latin, Greek, Cyrillic
    return c >= 0x2010 && c <= 0x2027;                     // dashes, quotes, bullets, ellipsis
}

} // namespace

GlyphFont::GlyphFont(const QFont &font, QPaintDevice *device)
{
    // The array starts as zeros, which would read as cached spaces.
    cache_.fill(kUnknown);
    raw_ = QRawFont::fromFont(QFont(font, device));
    // Leaving early keeps advance_ at 0, which is how usable() reports a font that cannot be used.
    if (!raw_.isValid()) return;
    // Monospaced when a narrow and a wide letter take the same room.
    const QList<quint32> g = raw_.glyphIndexesForString(QStringLiteral("iW0"));
    if (g.size() != 3 || g.contains(0u)) return;
    const QList<QPointF> a = raw_.advancesForGlyphIndexes(g);
    if (std::abs(a[0].x() - a[1].x()) > 1e-3 || std::abs(a[0].x() - a[2].x()) > 1e-3) return;
    // The small subtraction keeps rounding noise from adding a point: 6.0004 gives 6, while 6.02
    // gives 7.
    advance_ = std::ceil(a[0].x() - 1e-3);
}

quint32 GlyphFont::lookup(char16_t c) const
{
    if (c == u' ' || c == 0xa0) return kSpace;
    if (c < kCached && cache_[c] != kUnknown) return cache_[c];
    const QChar ch(c);
    quint32 g = 0;
    int n = 1;
    if (!raw_.glyphIndexesForChars(&ch, 1, &g, &n) || n != 1) g = 0;
    if (g == 0) g = kUnknown; // not in the font
    if (c < kCached) cache_[c] = g;
    return g;
}

bool GlyphFont::glyphs(QStringView text, std::vector<quint32> &out) const
{
    if (!usable()) return false;
    const size_t start = out.size();
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        const quint32 g = simpleCharacter(c) ? lookup(c) : kUnknown;
        if (g == kUnknown) {
            // Drops only this text's glyphs. If the pool held 5 and two characters were added
            // before the refused one, it returns to 5.
            out.resize(start);
            return false;
        }
        out.push_back(g);
    }
    return true;
}

void GlyphBatch::add(const std::vector<quint32> &pool, size_t first, size_t count, QPointF origin)
{
    const double step = font_.advance();
    for (size_t i = 0; i < count; ++i) {
        const quint32 g = pool[first + i];
        // A space is not drawn but still uses up its index. With a step of 6 and an origin at 10,
        // "a b" puts a at 10 and b at 22.
        if (g == kSpace) continue;
        glyphs_.append(g);
        positions_.append(QPointF(origin.x() + double(i) * step, origin.y()));
    }
}

void GlyphBatch::draw(QPainter &p)
{
    if (glyphs_.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(font_.rawFont());
    run.setGlyphIndexes(glyphs_);
    run.setPositions(positions_);
    // The positions already include each cell's origin, so the run itself is drawn at zero.
    p.drawGlyphRun(QPointF(0, 0), run);
    glyphs_.clear();
    positions_.clear();
}

std::vector<QGlyphRun> layoutLine(const QString &text, const QFont &font, QPaintDevice *device, QPointF topLeft)
{
    // No line width is set, so the text is not wrapped to fit.
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return {};
    line.setPosition(topLeft);
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return std::vector<QGlyphRun>(runs.begin(), runs.end());
}

std::vector<QGlyphRun> mergeRuns(const std::vector<QGlyphRun> &runs)
{
    std::vector<QGlyphRun> out;
    for (const QGlyphRun &run : runs) {
        auto same = std::find_if(out.begin(), out.end(), [&](const QGlyphRun &o) {
            // Flags must match as well as the font, because a joined run has a single set of them.
            // Runs need not be neighbours: fonts A, B, A give two runs, A then B.
            return o.rawFont() == run.rawFont() && o.flags() == run.flags();
        });
        if (same == out.end()) {
            out.push_back(run);
            continue;
        }
        // Indexes and positions are appended in the same order, which keeps each glyph paired with
        // its own position.
        same->setGlyphIndexes(same->glyphIndexes() + run.glyphIndexes());
        same->setPositions(same->positions() + run.positions());
    }
    return out;
}

} // namespace gl::report
