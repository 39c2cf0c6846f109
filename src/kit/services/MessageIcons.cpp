/*
 * Paints message icons with vector shapes instead of loading bitmaps. The icon kind selects one
 * drawing function, and a painter prepared with transparent ground, antialiasing, no outline and
 * the right scale is handed to it. The drawing functions therefore work in design coordinates
 * alone and know nothing of the final size.
 */
#include "kit/services/MessageIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace quorrin::app {

namespace {

// Drawn on a 32-point square, scaled to the icon's size.
constexpr qreal Design = 32.0;

void drawInformation(QPainter& painter) {
    painter.setBrush(QColor(0x1f, 0x6f, 0xc5));
    painter.drawEllipse(QRectF(1, 1, 30, 30));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(14, 6.5, 4, 4));
    painter.drawRoundedRect(QRectF(14, 13, 4, 13), 1.5, 1.5);
}

void drawWarning(QPainter& painter) {
    QPainterPath triangle;
    triangle.addPolygon(QPolygonF{QPointF(16, 1.5), QPointF(31, 29.5), QPointF(1, 29.5)});
    triangle.closeSubpath();
    painter.setBrush(QColor(0xf2, 0xb1, 0x00));
    painter.drawPath(triangle);
    painter.setBrush(QColor(0x20, 0x20, 0x20));
    painter.drawRoundedRect(QRectF(14.25, 10, 3.5, 11), 1.5, 1.5);
    painter.drawEllipse(QRectF(14.25, 23, 3.5, 3.5));
}

void drawCritical(QPainter& painter) {
    painter.setBrush(QColor(0xd3, 0x2f, 0x2f));
    painter.drawEllipse(QRectF(1, 1, 30, 30));
    // The strokes need a pen of their own, since the painter arrives with none and lines would not
    // show.
    QPen cross(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(cross);
    painter.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
    painter.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
}

} // namespace

QPixmap messageIconPixmap(QMessageBox::Icon icon, int extent, qreal ratio) {
    void (*draw)(QPainter&) = nullptr;
    switch (icon) {
    case QMessageBox::Information:
        draw = drawInformation;
        break;
    case QMessageBox::Warning:
        draw = drawWarning;
        break;
    case QMessageBox::Critical:
        draw = drawCritical;
        break;
    case QMessageBox::Question:
    case QMessageBox::NoIcon:
        // Nothing is drawn for these, and the caller can tell by isNull().
        return {};
    }
    // An extent of 32 at ratio 2 gives 64 by 64 device pixels. With the ratio set before the
    // painter opens, drawing still counts in 32 points.
    QPixmap pixmap(QSize(extent, extent) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.scale(extent / Design, extent / Design);
    draw(painter);
    return pixmap;
}

} // namespace quorrin::app
