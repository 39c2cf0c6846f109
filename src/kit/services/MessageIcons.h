#pragma once

#include <QMessageBox>
#include <QPixmap>

namespace quorrin::app {

// The icon of a message box, drawn at `ratio` device pixels per point so that it stays crisp on a
// scaled screen: the style's own icons are 32-pixel bitmaps that a 200 % screen blurs. `extent` is the
// icon's side in points. NoIcon (and Question, which the program never asks with) gives a null pixmap.
QPixmap messageIconPixmap(QMessageBox::Icon icon, int extent, qreal ratio);

} // namespace quorrin::app
