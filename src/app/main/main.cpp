// The program: fonts and icon, the main window's menu wired to every window, then start-up.

#include "ApplicationIcon.h"
#include "ChineseFonts.h"
#include "Database.h"
#include "Frmmdimain.h"
#include "ProgramEnd.h"
#include "Startup.h"
#include "WindowWiring.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorrin"));
    quorrin::app::installChineseFonts();
    quorrin::app::installDesktopIdentity();
    quorrin::app::setApplicationFolder(QApplication::applicationDirPath());
    quorrin::app::wireWindows(quorrin::app::mainWindow());
    quorrin::app::Main();
    // The close box ends the event loop; the end of the program then closes every connection, as
    // every other way out does.
    quorrin::app::endProgramNow(QApplication::exec());
}
