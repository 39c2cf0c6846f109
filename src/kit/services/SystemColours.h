#pragma once

#include <QColor>

namespace quorrin::app {

// The system colour for active window borders, as the palette comes closest to it: the grey between
// the button face and its shadow. The main window's client area and the login banner use it.
QColor activeBorderColour();

} // namespace quorrin::app
