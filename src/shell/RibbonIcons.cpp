/*
 * Paints the ribbon's command icons with QPainter. Each drawing helper works on a canvas of 32 by
 * 32 units, and ribbonIcon() picks one, scales the painter and runs it once per pixmap size, so
 * one set of coordinates serves both resolutions. Within a helper, later shapes cover earlier
 * ones, so the order of the calls is part of the picture.
 */
#include "RibbonIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace gl::shell {

namespace {

// A folder with a sheet of readings sticking out.
void drawOpen(QPainter &p)
{
    p.setPen(QPen(QColor(0x8a, 0x6a, 0x1c), 1.2));
    p.setBrush(QColor(0xf4, 0xc8, 0x4a));
    p.drawRoundedRect(QRectF(3, 9, 26, 18), 2, 2);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.drawRect(QRectF(8, 4, 16, 14));
    p.setPen(QPen(QColor(0x1f, 0x6f, 0xc5), 1.5));
    p.drawPolyline(QPolygonF({QPointF(10, 14), QPointF(13, 9), QPointF(16, 12), QPointF(19, 7), QPointF(22, 10)}));
    p.setPen(QPen(QColor(0x8a, 0x6a, 0x1c), 1.2));
    p.setBrush(QColor(0xfb, 0xd8, 0x6a));
    // The front flap comes last: the sheet reaches down to y 18 and the flap starts at y 15, so
    // the sheet's lower edge is hidden and it seems to stand inside the folder.
    QPainterPath front;
    front.moveTo(3, 27);
    front.lineTo(7, 15);
    front.lineTo(31, 15);
    front.lineTo(27, 27);
    front.closeSubpath();
    p.drawPath(front);
}

// A key.
void drawKey(QPainter &p)
{
    p.setPen(QPen(QColor(0x7a, 0x5a, 0x00), 1.5));
    p.setBrush(QColor(0xe8, 0xb9, 0x30));
    p.drawEllipse(QRectF(3, 9, 13, 13));
    // The hole is painted white, not cut out, so it stays white on a ribbon of another colour.
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(7, 13, 5, 5));
    p.setBrush(QColor(0xe8, 0xb9, 0x30));
    QPainterPath shaft;
    shaft.addRect(QRectF(15, 13.5, 14, 4));
    shaft.addRect(QRectF(23, 17.5, 3, 4));
    shaft.addRect(QRectF(27, 17.5, 2.5, 3));
    // simplified() merges the three touching rectangles into one outline; without it the pen would
    // draw a line between the shaft and each tooth.
    p.drawPath(shaft.simplified());
}

// A green workbook with a grid and a cross.
void drawSheet(QPainter &p)
{
    p.setPen(QPen(QColor(0x1d, 0x6f, 0x42), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(10, 4, 19, 24));
    p.setPen(QPen(QColor(0x9c, 0xc8, 0xac), 1));
    // Draws at y 10, 16 and 22; 28 is left out because the page's own border runs there.
    for (int y = 10; y < 28; y += 6) p.drawLine(QPointF(10, y), QPointF(29, y));
    p.drawLine(QPointF(19.5, 4), QPointF(19.5, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1d, 0x6f, 0x42));
    p.drawRoundedRect(QRectF(2, 9, 15, 15), 2, 2);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 13), QPointF(13, 20));
    p.drawLine(QPointF(13, 13), QPointF(6, 20));
}

// A page with a chart line and a red band with "PDF".
void drawReport(QPainter &p)
{
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.2));
    p.setBrush(Qt::white);
    QPainterPath page;
    page.moveTo(7, 3);
    page.lineTo(21, 3);
    page.lineTo(27, 9);
    page.lineTo(27, 29);
    page.lineTo(7, 29);
    page.closeSubpath();
    p.drawPath(page);
    p.drawPolyline(QPolygonF({QPointF(21, 3), QPointF(21, 9), QPointF(27, 9)}));
    p.setPen(QPen(QColor(0x1f, 0x6f, 0xc5), 1.5));
    p.drawPolyline(QPolygonF({QPointF(10, 15), QPointF(13, 11), QPointF(16, 14), QPointF(19, 10), QPointF(24, 13)}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc6, 0x28, 0x28));
    p.drawRoundedRect(QRectF(4, 18, 20, 9), 1.5, 1.5);
    p.setPen(Qt::white);
    QFont f = p.font();
    // A pixel size counts in the painter's units, so the text grows with the scale: 7 here becomes
    // 14 pixels in the 64-pixel image.
    f.setPixelSize(7);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(4, 18, 20, 9), Qt::AlignCenter, QStringLiteral("PDF"));
}

// A server with an arrow coming down from it.
void drawDownload(QPainter &p)
{
    p.setPen(QPen(QColor(0x33, 0x44, 0x55), 1.2));
    p.setBrush(QColor(0xc9, 0xd6, 0xe3));
    p.drawRoundedRect(QRectF(3, 3, 17, 7), 1.5, 1.5);
    p.drawRoundedRect(QRectF(3, 11, 17, 7), 1.5, 1.5);
    p.setBrush(QColor(0x2e, 0xa0, 0x44));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(15, 5.5, 2.5, 2.5));
    p.drawEllipse(QRectF(15, 13.5, 2.5, 2.5));
    p.setBrush(QColor(0x1f, 0x6f, 0xc5));
    p.drawPolygon(QPolygonF({QPointF(22, 12), QPointF(27, 12), QPointF(27, 20), QPointF(31, 20), QPointF(24.5, 28),
                             QPointF(18, 20), QPointF(22, 20)}));
}

} // namespace

QIcon ribbonIcon(RibbonIcon which)
{
    QIcon icon;
    for (const int size : {32, 64}) {
        QPixmap pm(size, size);
        // A new pixmap's content is undefined, so it must be filled before painting.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // For size 64 the factor is 2, which puts point (16, 14) at pixel (32, 28).
        p.scale(size / 32.0, size / 32.0);
        switch (which) {
        case RibbonIcon::CaricaLetture:
            drawOpen(p);
            break;
        case RibbonIcon::Amministratore:
            drawKey(p);
            break;
        case RibbonIcon::ExportExcel:
            drawSheet(p);
            break;
        case RibbonIcon::RapportoPDF:
            drawReport(p);
            break;
        case RibbonIcon::ImportFTP:
            drawDownload(p);
            break;
        }
        // The painter would otherwise stay active on the pixmap until the end of the loop body,
        // while the icon is taking its copy.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace gl::shell
