#pragma once
// Long lists drawn as glyphs, without Qt's text layout. QPainter::drawText
// shapes every call, and the PDF engine writes every call as a text object of
// its own, with its colour and font set again; a year's episode list has tens
// of thousands of rows. Here the single-line cells of a page are collected
// and drawn as one glyph run.
//
// Only a monospaced font takes this way, and only a text whose characters are
// all in it and need no shaping (Latin, Greek, Cyrillic, punctuation); the
// caller draws anything else with drawText. The glyphs stand one advance
// apart, the font's advance rounded up to a whole point, and the runs start
// on whole points, so the PDF's glyph offsets are short whole numbers that
// repeat (and compress well).
#include <QGlyphRun>
#include <QPointF>
#include <QRawFont>
#include <QStringView>
#include <array>
#include <vector>

class QFont;
class QString;
class QPaintDevice;
class QPainter;

namespace gl::report {

class GlyphFont {
public:
    // `font` as drawn on `device`.
    GlyphFont(const QFont &font, QPaintDevice *device);

    // The font loaded and monospaced: texts can go this way.
    bool usable() const { return advance_ > 0; }
    // One character's width, in points.
    double advance() const { return advance_; }
    // Appends the glyphs of `text` to `out`, a space as glyph 0 (skipped when
    // drawn). False, with `out` as it was, when `text` needs Qt's text layout.
    bool glyphs(QStringView text, std::vector<quint32> &out) const;

    const QRawFont &rawFont() const { return raw_; }

private:
    quint32 lookup(char16_t c) const;

    QRawFont raw_;
    double advance_ = 0;
    static constexpr char16_t kCached = 0x0530; // up to Cyrillic
    mutable std::array<quint32, kCached> cache_{};
};

// The glyphs of one page in one font, drawn in one go.
class GlyphBatch {
public:
    explicit GlyphBatch(const GlyphFont &font) : font_(font) {}

    // Glyphs `first` .. `first + count` of `pool`, the first with its
    // baseline's left end at `origin` (whole points).
    void add(const std::vector<quint32> &pool, size_t first, size_t count, QPointF origin);
    bool empty() const { return glyphs_.isEmpty(); }
    // Draws with the painter's pen colour, then starts over.
    void draw(QPainter &p);

private:
    const GlyphFont &font_;
    QList<quint32> glyphs_;
    QList<QPointF> positions_;
};

// One line of text laid out by Qt once, its top left at `topLeft`, for a
// text drawn on every page (QPainter::drawGlyphRun, no layout each time).
std::vector<QGlyphRun> layoutLine(const QString &text, const QFont &font, QPaintDevice *device, QPointF topLeft);

// The runs in one font joined into one (one text object in the PDF, not one a cell).
std::vector<QGlyphRun> mergeRuns(const std::vector<QGlyphRun> &runs);

} // namespace gl::report
