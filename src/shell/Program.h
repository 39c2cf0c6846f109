#pragma once

#include <QString>

namespace quorrin::app {

// The program, as the executable runs it once its QApplication exists: fonts and icon, the main
// window's menu wired to every window, start-up, the event loop, and then the end of the program,
// which closes every connection. Never returns. Tests that drive the real program run it too.
[[noreturn]] void runProgram(const QString& applicationFolder);

} // namespace quorrin::app
