/*
 * Turns a Glyph value into a QIcon by drawing it with QPainter, with no image files involved. The
 * glyph function calls render once per icon size; render prepares a transparent pixmap and a
 * scaled painter, and draw issues the shapes in fixed coordinates. The small helpers for boxes,
 * ticks, crosses and pages leave their pen and brush set on the painter, so the code after them
 * sets what it needs again. QPixmap requires a running QGuiApplication, so icons cannot be built
 * before one exists.
 */
#include "ui/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ui {
namespace {

const QColor kInk(40, 48, 64);
const QColor kPaper(250, 250, 246);
const QColor kGreen(30, 140, 60);
const QColor kRed(200, 40, 40);
const QColor kNavy(0, 0, 128);

QPen pen(const QColor &c, qreal w)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void box(QPainter &p, const QRectF &r)
{
    p.setPen(pen(kInk, 2));
    p.setBrush(kPaper);
    p.drawRoundedRect(r, 2, 2);
}

void tick(QPainter &p, const QRectF &r)
{
    p.setPen(pen(kGreen, 3.5));
    // A path is filled with the current brush even when it is open. The box helper leaves the
    // paper brush set, so without this reset the tick would get a filled triangle between its
    // ends.
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    // The corners are fractions of the rectangle, so one tick fits boxes of different sizes. In
    // the 22-wide box at (5, 5) it starts at x = 5 + 22 * 0.18 = 8.96.
    path.moveTo(r.left() + r.width() * 0.18, r.top() + r.height() * 0.52);
    path.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.78);
    path.lineTo(r.left() + r.width() * 0.85, r.top() + r.height() * 0.22);
    p.drawPath(path);
}

void cross(QPainter &p, const QRectF &r, qreal width)
{
    p.setPen(pen(kRed, width));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

void page(QPainter &p, const QRectF &r)
{
    // Both legs of the folded corner take this length, which keeps the fold at 45 degrees: a page
    // 20 wide gives 7.
    const qreal fold = r.width() * 0.35;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(pen(kInk, 2));
    p.setBrush(kPaper);
    p.drawPath(path);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({ QPointF(r.right() - fold, r.top()),
        QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold) }));
}

// Every glyph is drawn on a 32 x 32 square.
void draw(QPainter &p, Glyph g)
{
    switch (g) {
    case Glyph::Details:
        page(p, QRectF(4, 2, 20, 26));
        p.setPen(pen(kNavy, 2));
        for (int y : { 11, 16, 21 })
            p.drawLine(QPointF(8, y), QPointF(17, y));
        p.setPen(pen(kInk, 3));
        // Partly transparent, so the page's lines still show through the lens drawn over them.
        p.setBrush(QColor(200, 225, 255, 200));
        p.drawEllipse(QPointF(21, 20), 6, 6);
        p.drawLine(QPointF(25.5, 24.5), QPointF(30, 29));
        break;
    case Glyph::Delete:
        cross(p, QRectF(7, 7, 18, 18), 5);
        break;
    case Glyph::File:
        page(p, QRectF(7, 3, 19, 26));
        p.setPen(pen(kNavy, 2));
        for (int y : { 14, 19, 24 })
            p.drawLine(QPointF(11, y), QPointF(22, y));
        break;
    case Glyph::SelectAll:
        box(p, QRectF(5, 5, 22, 22));
        tick(p, QRectF(5, 5, 22, 22));
        break;
    case Glyph::DeselectAll:
        box(p, QRectF(5, 5, 22, 22));
        break;
    case Glyph::InvertSelection: {
        box(p, QRectF(2, 14, 13, 13));
        tick(p, QRectF(2, 14, 13, 13));
        box(p, QRectF(17, 14, 13, 13));
        p.setPen(pen(kNavy, 2.5));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: this
        // runs from 20 to 160 degrees. The arrowhead below sits at its right end.
        p.drawArc(QRectF(7, 2, 18, 14), 20 * 16, 140 * 16);
        p.setBrush(kNavy);
        p.drawPolygon(QPolygonF({ QPointF(24, 11), QPointF(28, 5), QPointF(20, 6) }));
        break;
    }
    case Glyph::Save:
        p.setPen(pen(kInk, 2));
        p.setBrush(QColor(70, 110, 180));
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.drawRect(QRectF(8, 18, 16, 10));
        break;
    case Glyph::Close:
        p.setPen(pen(kInk, 2));
        p.setBrush(QColor(190, 140, 90));
        p.drawRect(QRectF(5, 3, 14, 26));
        p.setBrush(kInk);
        p.drawEllipse(QPointF(16, 16), 1.2, 1.2);
        p.setPen(pen(kRed, 3));
        p.drawLine(QPointF(19, 16), QPointF(29, 16));
        p.setBrush(kRed);
        p.drawPolygon(QPolygonF({ QPointF(30, 16), QPointF(25, 12), QPointF(25, 20) }));
        break;
    case Glyph::Print:
        p.setPen(pen(kInk, 2));
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(QColor(150, 155, 165));
        // Drawn over the first sheet, whose lower edge it hides; the second sheet comes afterwards
        // and so lies in front of the body.
        p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 19, 14, 10));
        p.setPen(pen(kNavy, 1.5));
        p.drawLine(QPointF(12, 23), QPointF(20, 23));
        p.drawLine(QPointF(12, 26), QPointF(20, 26));
        break;
    case Glyph::Warning:
        p.setPen(pen(kInk, 2));
        p.setBrush(QColor(250, 200, 30));
        p.drawPolygon(QPolygonF({ QPointF(16, 2), QPointF(30, 28), QPointF(2, 28) }));
        p.setPen(pen(kInk, 3.5));
        p.drawLine(QPointF(16, 10), QPointF(16, 19));
        // With a round cap a single point becomes a dot as wide as the pen.
        p.drawPoint(QPointF(16, 24));
        break;
    case Glyph::Ok:
        p.setPen(pen(kGreen.darker(130), 2));
        p.setBrush(kGreen);
        p.drawEllipse(QRectF(2, 2, 28, 28));
        p.setPen(pen(Qt::white, 4));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({ QPointF(9, 16), QPointF(14, 22), QPointF(23, 10) }));
        break;
    }
}

QPixmap render(Glyph g, int size)
{
    QPixmap pm(size, size);
    // A new pixmap's content is undefined, and it must be filled before a painter is opened on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The divisor is a floating-point number because 16 / 32 in integers would be 0. Pen widths
    // scale too: at 16 pixels a pen of 2 draws one pixel wide.
    p.scale(size / 32.0, size / 32.0);
    draw(p, g);
    return pm;
}

} // namespace

QIcon glyph(Glyph g)
{
    QIcon icon;
    for (int size : { 16, 24, 32, 48 })
        icon.addPixmap(render(g, size));
    return icon;
}

} // namespace ui
