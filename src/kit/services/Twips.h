#pragma once

// Sizes and positions of the windows are given in twips (1440 per inch). This is the one conversion
// to and from logical pixels, at the primary screen's logical DPI (horizontal DPI for x and widths,
// vertical DPI for y and heights). Pixels are rounded to the nearest whole pixel.
//
// The floating-point overloads take the int types too, so a fraction such as main width / 5 can be
// passed without being rounded first.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quorrin::app {

inline constexpr double TwipsPerInch = 1440.0;

int twipsToPixelsX(double twips);
int twipsToPixelsY(double twips);
QSize twipsToPixels(const QSizeF& twips);
QPoint twipsToPixels(const QPointF& twips);
QRect twipsToPixels(const QRectF& twips);

int pixelsToTwipsX(int pixels);
int pixelsToTwipsY(int pixels);
QSize pixelsToTwips(const QSize& pixels);
QPoint pixelsToTwips(const QPoint& pixels);
QRect pixelsToTwips(const QRect& pixels);

} // namespace quorrin::app
