#include "WindowWiring.h"

#include "Frmmdimain.h"

namespace quorrin::app {

void wireWindows(Frmmdimain& mainWindow) {
    (void)mainWindow;
}

} // namespace quorrin::app
