#pragma once

namespace quorrin::app {

class Frmmdimain;

// Connects each menu item of the main window to the window or command it shows.
void wireWindows(Frmmdimain& mainWindow);

} // namespace quorrin::app
