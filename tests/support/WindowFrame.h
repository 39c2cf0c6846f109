#pragma once

// The frame of a window in the main window's MDI area, checked in one place for every window: its
// caption, its inner size, whether it can be resized, the boxes of its title bar, and where its load
// put it.
//
//     checkWindowFrame(window, {u"添加用户"_s, {4590, 3150}, Border::Fixed, ControlBox::Shown,
//                               [](QSizeF main) { return QPointF(main.width() / 3, main.height() / 6); }});
//
// The checks are QTest's: a failed one ends the check and fails the test function that called it.

#include "kit/services/ChildWindow.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

namespace quorrin::test {

struct WindowFrame {
    QString caption;
    QSizeF clientSizeTwips; // the inner area, the part the controls fill
    app::Border border;
    app::ControlBox controlBox;
    // Where the load puts the frame's top-left corner, in twips from the MDI area's top-left, given the
    // main window's outer size in twips; null for a window that leaves its place to the MDI area.
    QPointF (*placeTwips)(QSizeF mainWindowTwips) = nullptr;
};

// Checks `window`, loaded and shown in an MDI area, against `expected`.
void checkWindowFrame(const app::ChildWindow& window, const WindowFrame& expected);

} // namespace quorrin::test
