#pragma once

#include "login/FrmLogin.h"

namespace quorrin::app {

class Frmmdimain;

// Start-up: sets DbConn's connection string from the application folder, opens it, removes what an
// interrupted backup or restore left in the folder and shows the login window. A file that cannot be opened,
// or whose tables and columns differ from the format, is reported with the data layer's description and the
// program ends with a non-zero status; no window is shown then. The check of every page of the file runs
// while the login window is shown; if it fails, the login window goes and the failure is reported and ends
// the program the same way. Before the file is opened, a second copy of the program on the same file (by any
// path) says that the program is already running and ends with status 3.
void Main();

// What the login opens on success: the main window, its menu restricted first for an account that is
// not an administrator.
OpenMainWindow mainWindowOpener(Frmmdimain& mainWindow);

} // namespace quorrin::app
