#pragma once

namespace quorrin::app {

// Start-up: sets DbConn's connection string from the application folder, opens it and shows the
// login window. A file that cannot be opened, or whose tables and columns differ from the format, is
// reported with the data layer's description and the program ends with a non-zero status; no
// window is shown then. The check of every page of the file runs while the login window is shown; if
// it fails, the login window goes and the failure is reported and ends the program the same way.
void Main();

// Until the check that start-up began has passed, the main window may not open: waits for it, the
// windows kept painted, and tells whether it passed (a failure has been reported then).
bool awaitStartupCheck();

// Whether the check that start-up began while showing the login window has ended.
bool startupCheckFinished();

} // namespace quorrin::app
