#pragma once

namespace quorrin::app {

// Start-up: sets DbConn's connection string from the application folder, opens it and shows the
// login window. A file that cannot be opened, or that fails its integrity and format checks, is
// reported with the data layer's description and the program ends with a non-zero status; no
// window is shown then.
void Main();

// Whether the checks that start-up began have all ended (those that run while the login window is
// shown included).
bool startupCheckFinished();

} // namespace quorrin::app
