#pragma once

#include <QRect>

class QWidget;

namespace quorrin::app {

// Whether a window may be made smaller than it asks to be, to fit.
enum class Shrink { Allowed, Never };

// `frame` moved, and with Shrink::Allowed made smaller where it is larger, so that it lies within
// `available`. What cannot shrink and still does not fit keeps its top-left corner inside, so that
// its title bar stays in reach.
QRect fittedInto(QRect frame, const QRect& available, Shrink shrink);

// Centres a top-level window on the available area of its screen (what task bars leave free), its
// frame and title bar included, made smaller first if it is larger than that area and resizable.
void centreOnScreen(QWidget& window);

// Keeps a child window's frame inside its parent's visible area: moved in, and with Shrink::Allowed made
// smaller if it is larger. Does nothing while the parent is not shown, for then it has no size yet.
void keepInsideParent(QWidget& frame, Shrink shrink);

} // namespace quorrin::app
