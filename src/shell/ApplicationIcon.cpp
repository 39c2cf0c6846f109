#include "shell/ApplicationIcon.h"

#include <QGuiApplication>
#include <QIcon>

namespace quorrin::app {

void installDesktopIdentity() {
    // Drawn by Qt's SVG icon engine; without it the windows keep the platform's default icon.
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/quorrin/quorrin.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("quorrin"));
}

} // namespace quorrin::app
