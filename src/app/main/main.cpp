// The program: fonts and icon, the main window's menu wired to every window, earlier days' exports
// removed, then start-up.

#include "ApplicationIcon.h"
#include "ChineseFonts.h"
#include "Database.h"
#include "ExportToExcel.h"
#include "Frmmdimain.h"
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
    quorrin::app::removeWorkbooksOfEarlierDays();
    quorrin::app::Main();
    return QApplication::exec();
}
