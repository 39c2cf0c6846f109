#pragma once

namespace quorrin::app {

// Start-up: sets DbConn's connection string from the application folder, opens it, removes what an
// interrupted backup left in the folder and shows the login window. A file that cannot be opened, or that fails its integrity and format checks, is
// reported with the data layer's description and the program ends with a non-zero status; no
// window is shown then.
void Main();

} // namespace quorrin::app
