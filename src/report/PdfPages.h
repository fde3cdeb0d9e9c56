#pragma once
// A paged document for QPdfWriter: blocks flow down A4 portrait pages in
// points (1/72 inch), a table that runs over a page break repeats its header
// row, and every page gets the footer once the page count is known. Layout
// and painting are two passes: the blocks are measured and placed first, so
// the footer can say "n / N".
#include "TextTable.h"

#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <vector>

namespace gl::report {

class PdfPages {
public:
    static constexpr double kPageWidth = 595.276; // A4 in points
    static constexpr double kPageHeight = 841.89;
    static constexpr double kMargin = 36;
    static constexpr double kFooterHeight = 24;

    // `writer` measures the text (its resolution must be 72 dpi) and is
    // painted on by paint().
    explicit PdfPages(QPdfWriter &writer);

    double contentWidth() const { return kPageWidth - 2 * kMargin; }
    double bottom() const { return kPageHeight - kMargin - kFooterHeight; }
    double remaining() const { return bottom() - y_; }

    void heading(const QString &text, double size = 13);
    void paragraph(const QString &text, double size = 9, bool bold = false);
    void space(double points) { y_ += points; }
    void table(const TextTable &t);
    // A drawing of fixed size, on a new page when it does not fit on this one.
    void drawing(double height, std::function<void(QPainter &, const QRectF &)> draw);
    void newPage();
    // The next `height` points stay on one page (a heading with what it heads).
    void keepTogether(double height) { ensure(height); }

    int pageCount() const { return int(pages_.size()); }
    // Where paint() has every page's footer drawn.
    static QRectF footerBand()
    {
        return QRectF(kMargin, kPageHeight - kMargin - kFooterHeight + 8, kPageWidth - 2 * kMargin, kFooterHeight - 8);
    }
    // Paints every page; `footer` draws page n (from 1) of N into the footer band.
    void paint(QPainter &p, const std::function<void(QPainter &, const QRectF &, int, int)> &footer);

    QFont font(double size, bool bold = false) const;
    QFont monoFont(double size) const;

private:
    using Op = std::function<void(QPainter &)>;
    void ensure(double height);
    void add(Op op) { pages_.back().push_back(std::move(op)); }
    double textHeight(const QString &text, const QFont &f, double width) const;

    QPdfWriter &writer_;
    std::vector<std::vector<Op>> pages_;
    double y_ = 0;
};

} // namespace gl::report
