#pragma once

// The windows name Windows fonts (宋体, 楷体_GB2312). Run installChineseFonts() once at start-up,
// after the QApplication exists and before any window is made: it maps those names to the installed
// Noto CJK fonts through Qt's font substitution and makes a CJK font the application font, so that
// every Chinese caption renders.

#include <QString>

namespace quorrin::app {

inline QString uiFontFamily() {
    return QStringLiteral("Noto Sans CJK SC");
}
inline QString serifFontFamily() {
    return QStringLiteral("Noto Serif CJK SC");
}

void installChineseFonts();

} // namespace quorrin::app
