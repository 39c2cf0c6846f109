#pragma once

class QMenuBar;

namespace quorrin::app {

// Makes `bar` usable from the keyboard alone: F10 puts the bar in its keyboard mode with the first menu
// marked and the focus on the bar, Left and Right move along the bar, Down or Enter opens the marked
// menu, Enter on a bar item without a menu ("退出系统") runs it, and Escape hands the focus back to the
// field that had it.
void makeMenuBarKeyboardReachable(QMenuBar& bar);

} // namespace quorrin::app
