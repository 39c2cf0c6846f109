#include "shell/Startup.h"

#include "backup/InterruptedBackups.h"
#include "backup/InterruptedRestores.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "kit/database/Database.h"
#include "kit/database/RunningCopyLock.h"
#include "kit/services/MessageBox.h"
#include "kit/services/ProgramEnd.h"
#include "login/FrmLogin.h"
#include "login/StartupCheck.h"
#include "shell/Frmmdimain.h"

namespace quorrin::app {

namespace {
constexpr int CannotOpenDatabase = 2;
constexpr int NotTheOnlyCopy = 3;

void refuse(const data::DbError& error) {
    DbConn()->close();
    showMessage(error.description(), applicationTitle(), MessageIcon::Error);
    endProgramNow(CannotOpenDatabase);
}

// Whether this is the one copy of the program on its database file; if not, says so. Two copies
// would each write rows the other still shows as they were.
bool isOnlyCopy(const QString& databaseFile) {
    QString reason;
    switch (holdRunningCopyLock(databaseFile, &reason)) {
    case RunningCopyLock::State::Held:
    case RunningCopyLock::State::NoFile: // opening the file says that it is missing
        return true;
    case RunningCopyLock::State::HeldByAnotherCopy:
        showMessage(QStringLiteral("程序已经在运行：数据库文件“%1”正由另一个打开的 Quorrin 使用。"
                                   "请使用已经打开的程序窗口，不要同时运行两个。")
                        .arg(databaseFile),
                    applicationTitle(), MessageIcon::Warning);
        return false;
    case RunningCopyLock::State::Unavailable:
        showMessage(
            QStringLiteral("无法确认数据库文件“%1”是否已由另一个打开的 Quorrin 使用（%2），程序不能启动。")
                .arg(databaseFile, reason),
            applicationTitle(), MessageIcon::Error);
        return false;
    }
    return false;
}
} // namespace

// The header and the tables with their columns are checked before any window shows; the check of
// every page, which reads the whole file, runs while the login window is shown.
void Main() {
    const auto& connection = DbConn();
    connection->setConnectionString(connectionString());
    if (!isOnlyCopy(data::ConnectionString::dataSource(connection->connectionString()))) {
        endProgramNow(NotTheOnlyCopy);
        return;
    }
    try {
        connection->open();
        data::Schema::verify(*connection);
    } catch (const data::DbError& error) {
        refuse(error);
        return;
    }
    removeInterruptedBackups(applicationFolder());
    removeInterruptedRestores(applicationFolder(), connection->filePath());
    auto* login = new FrmLogin(mainWindowOpener(mainWindow())); // deletes itself when it closes
    auto* check = new StartupCheck(connection->connectionString(), login);
    QObject::connect(check, &StartupCheck::failed, login, [login](const data::DbError& error) {
        login->hide();
        login->deleteLater();
        refuse(error);
    });
    setRunningStartupCheck(check);
    check->start();
    login->show();
}

OpenMainWindow mainWindowOpener(Frmmdimain& mainWindow) {
    return [&mainWindow](MenuAccess access) {
        if (access == MenuAccess::Restricted)
            mainWindow.RestrictGuestMenus();
        mainWindow.show();
    };
}

} // namespace quorrin::app
