/*
 * Reads the application palette at each call, so a changed palette takes effect.
 */
#include "kit/services/SystemColours.h"

#include <QApplication>
#include <QPalette>

namespace quorrin::app {

QColor activeBorderColour() {
    return QApplication::palette().color(QPalette::Active, QPalette::Mid);
}

} // namespace quorrin::app
