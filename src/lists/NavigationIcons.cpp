/*
 * Draws one left-pointing triangle, with or without a bar, and mirrors it for the pictures that
 * point right, so one shape serves all four icons.
 */
#include "lists/NavigationIcons.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace quorrin::lists {

namespace {

constexpr int Side = 16;

// The left-pointing form; the right-pointing pictures are its mirror image.
QImage leftPointing(bool withBar) {
    QImage image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    const int shift = withBar ? 1 : 0; // leaves room for the bar
    // Without a bar the triangle spans x 6 to 11; with one it spans 7 to 12, clear of the bar at 3
    // to 4.
    painter.drawPolygon(QPolygon(
        {QPoint(11 + shift, 3), QPoint(11 + shift, 12), QPoint(6 + shift, 7), QPoint(6 + shift, 8)}));
    if (withBar)
        painter.drawRect(3, 3, 1, 9);
    return image;
}

} // namespace

QIcon navigationIcon(NavigationPicture picture) {
    const bool withBar = picture == NavigationPicture::First || picture == NavigationPicture::Last;
    const bool pointsRight = picture == NavigationPicture::Next || picture == NavigationPicture::Last;
    const QImage image = leftPointing(withBar);
    // Mirrored left to right only: x becomes 15 - x, so the bar lands at 11 to 12.
    return QIcon(QPixmap::fromImage(pointsRight ? image.mirrored(true, false) : image));
}

} // namespace quorrin::lists
