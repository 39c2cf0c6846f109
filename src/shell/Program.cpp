#include "shell/Program.h"

#include "kit/database/Database.h"
#include "kit/export/ExportToExcel.h"
#include "kit/services/ChineseFonts.h"
#include "kit/services/ChineseTexts.h"
#include "kit/services/ProgramEnd.h"
#include "shell/ApplicationIcon.h"
#include "shell/Frmmdimain.h"
#include "shell/Startup.h"
#include "shell/WindowWiring.h"

#include <QApplication>
#include <cstdlib>

namespace quorrin::app {

void runProgram(const QString& applicationFolder) {
    installChineseFonts();
    installChineseTexts();
    installDesktopIdentity();
    setApplicationFolder(applicationFolder);
    wireWindows(mainWindow());
    removeWorkbooksOfEarlierDays();
    Main();
    // The close box ends the event loop; the end of the program then closes every connection, as
    // every other way out does.
    endProgramNow(QApplication::exec());
    std::abort(); // only a test's recorder returns, and no test records the end of the whole program
}

} // namespace quorrin::app
