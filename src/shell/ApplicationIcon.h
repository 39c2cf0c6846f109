#pragma once

namespace quorrin::app {

// Gives every window the program's own icon, the one its desktop entry shows, and tells the desktop
// which entry the windows belong to.
void installDesktopIdentity();

} // namespace quorrin::app
