#include "shell/Startup.h"

#include "backup/InterruptedBackups.h"
#include "backup/InterruptedRestores.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Postgres.h"
#include "data/Schema.h"
#include "kit/database/Database.h"
#include "kit/database/RunningCopyLock.h"
#include "kit/services/MessageBox.h"
#include "kit/services/ProgramEnd.h"
#include "login/FrmLogin.h"
#include "login/ServerSignIn.h"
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

// Whether this is the one copy of the program on its database here; if not, says so. Two copies
// would each write rows the other still shows as they were. `database` names it in the messages.
bool isOnlyCopy(RunningCopyLock::State state, const QString& database, const QString& reason) {
    switch (state) {
    case RunningCopyLock::State::Held:
    case RunningCopyLock::State::NoFile: // opening the file says that it is missing
        return true;
    case RunningCopyLock::State::HeldByAnotherCopy:
        showMessage(QStringLiteral("程序已经在运行：%1正由另一个打开的 Quorrin 使用。"
                                   "请使用已经打开的程序窗口，不要同时运行两个。")
                        .arg(database),
                    applicationTitle(), MessageIcon::Warning);
        return false;
    case RunningCopyLock::State::Unavailable:
        showMessage(QStringLiteral("无法确认%1是否已由另一个打开的 Quorrin 使用（%2），程序不能启动。")
                        .arg(database, reason),
                    applicationTitle(), MessageIcon::Error);
        return false;
    }
    return false;
}

bool isOnlyCopyOnFile(const QString& databaseFile) {
    QString reason;
    const RunningCopyLock::State state = holdRunningCopyLock(databaseFile, &reason);
    return isOnlyCopy(state, QStringLiteral("数据库文件“%1”").arg(databaseFile), reason);
}

// Per workstation: the other workstations on the same server have locks of their own.
bool isOnlyCopyOnServer(const QString& conninfo) {
    QString reason;
    const RunningCopyLock::State state = holdRunningCopyLock(ServerDatabase{conninfo}, &reason);
    return isOnlyCopy(state,
                      QStringLiteral("这台工作站上，服务器的数据库“%1”").arg(data::describeServer(conninfo)),
                      reason);
}

void showLogin(StartupCheck* pageCheck) {
    auto* login = new FrmLogin(mainWindowOpener(mainWindow())); // deletes itself when it closes
    if (pageCheck) {
        pageCheck->setParent(login);
        QObject::connect(pageCheck, &StartupCheck::failed, login, [login](const data::DbError& error) {
            login->hide();
            login->deleteLater();
            refuse(error);
        });
        setRunningStartupCheck(pageCheck);
        pageCheck->start();
    }
    login->show();
}

// The header and the tables with their columns are checked before any window shows; the check of
// every page, which reads the whole file, runs while the login window is shown.
void startOnFile(data::Connection& connection) {
    if (!isOnlyCopyOnFile(data::ConnectionString::dataSource(connection.connectionString()))) {
        endProgramNow(NotTheOnlyCopy);
        return;
    }
    try {
        connection.open();
        data::Schema::verify(connection);
    } catch (const data::DbError& error) {
        refuse(error);
        return;
    }
    removeInterruptedBackups(applicationFolder());
    removeInterruptedRestores(applicationFolder(), connection.filePath());
    showLogin(new StartupCheck(connection.connectionString()));
}

// The server keeps its own pages sound; its tables and columns are checked as a file's are. 取消 at
// the password ends the program without a message, as the user asked.
void startOnServer(data::Connection& connection, const QString& conninfo) {
    if (!isOnlyCopyOnServer(conninfo)) {
        endProgramNow(NotTheOnlyCopy);
        return;
    }
    try {
        if (signInToServer([&connection] { connection.open(); }, conninfo, passwordDialogPrompt()) ==
            SignInResult::Cancelled) {
            connection.close();
            endProgramNow(0);
            return;
        }
        data::Schema::verify(connection);
    } catch (const data::DbError& error) {
        refuse(error);
        return;
    }
    removeInterruptedBackups(applicationFolder());
    showLogin(nullptr);
}
} // namespace

void Main() {
    const auto& connection = DbConn();
    std::optional<QString> server;
    try {
        server = serverConninfo();
        connection->setConnectionString(connectionString());
    } catch (const data::DbError& error) {
        refuse(error); // a setting that cannot be read: no guess at which database was meant
        return;
    }
    if (server)
        startOnServer(*connection, *server);
    else
        startOnFile(*connection);
}

OpenMainWindow mainWindowOpener(Frmmdimain& mainWindow) {
    return [&mainWindow](MenuAccess access) {
        if (access == MenuAccess::Restricted)
            mainWindow.RestrictGuestMenus();
        mainWindow.show();
    };
}

} // namespace quorrin::app
