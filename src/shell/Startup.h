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
//
// When the application folder's setting names a PostgreSQL server, the same holds for the server's
// database, with these differences: a setting that cannot be used is reported before anything else
// (status 2); the one-copy guard is per database on this workstation; a server that wants a password
// has it asked for ("数据库服务器口令"), again after a refusal, and 取消 ends the program with status 0;
// the server checks its own pages, so no check of them runs while the login window shows.
void Main();

// What the login opens on success: the main window, its menu restricted first for an account that is
// not an administrator.
OpenMainWindow mainWindowOpener(Frmmdimain& mainWindow);

} // namespace quorrin::app
