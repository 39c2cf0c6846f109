/*
 * Converts lengths, points and rectangles between twips and logical pixels. The overloads for
 * sizes, points and rectangles split into single x and y values, which go through toPixels or
 * toTwips with the DPI of their axis. The screen is asked on every call, so nothing is cached
 * between conversions.
 */
#include "kit/services/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace quorrin::app {

namespace {

// Without a screen (no display yet) the conversion uses the common 96 DPI rather than failing.
constexpr double FallbackDpi = 96.0;

double dpiX() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : FallbackDpi;
}

double dpiY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : FallbackDpi;
}

// At 96 DPI, 100 twips give 6.67 and so 7 pixels; 7 pixels convert back to 105 twips, so a round
// trip need not return the starting value.
int toPixels(double twips, double dpi) {
    return static_cast<int>(std::lround(twips * dpi / TwipsPerInch));
}
int toTwips(int pixels, double dpi) {
    return static_cast<int>(std::lround(pixels * TwipsPerInch / dpi));
}

} // namespace

int twipsToPixelsX(double twips) {
    return toPixels(twips, dpiX());
}
int twipsToPixelsY(double twips) {
    return toPixels(twips, dpiY());
}

QSize twipsToPixels(const QSizeF& twips) {
    return {twipsToPixelsX(twips.width()), twipsToPixelsY(twips.height())};
}

QPoint twipsToPixels(const QPointF& twips) {
    return {twipsToPixelsX(twips.x()), twipsToPixelsY(twips.y())};
}

// Corner and size are rounded separately: at 96 DPI, x 100 and width 100 end at pixel 7 + 7 = 14,
// although 200 twips alone round to 13.
QRect twipsToPixels(const QRectF& twips) {
    return {twipsToPixels(twips.topLeft()), twipsToPixels(twips.size())};
}

int pixelsToTwipsX(int pixels) {
    return toTwips(pixels, dpiX());
}
int pixelsToTwipsY(int pixels) {
    return toTwips(pixels, dpiY());
}

QSize pixelsToTwips(const QSize& pixels) {
    return {pixelsToTwipsX(pixels.width()), pixelsToTwipsY(pixels.height())};
}

QPoint pixelsToTwips(const QPoint& pixels) {
    return {pixelsToTwipsX(pixels.x()), pixelsToTwipsY(pixels.y())};
}

QRect pixelsToTwips(const QRect& pixels) {
    return {pixelsToTwips(pixels.topLeft()), pixelsToTwips(pixels.size())};
}

} // namespace quorrin::app
