#include "Startup.h"

#include "Database.h"
#include "DbError.h"
#include "FrmLogin.h"
#include "Frmmdimain.h"
#include "MessageBox.h"
#include "ProgramEnd.h"
#include "Schema.h"
#include "StartupCheck.h"

#include <QApplication>
#include <QPointer>

namespace quorrin::app {

namespace {

constexpr int CannotOpenDatabase = 2;

QPointer<StartupCheck>& runningCheck() {
    static QPointer<StartupCheck> check;
    return check;
}

void refuse(const data::DbError& error) {
    DbConn()->close();
    showMessage(error.description(), applicationTitle(), MessageIcon::Error);
    endProgramNow(CannotOpenDatabase);
}

} // namespace

// The header and the tables with their columns are checked before any window shows; the check of
// every page, which reads the whole file, runs while the login window is shown.
void Main() {
    const auto& connection = DbConn();
    connection->setConnectionString(connectionString());
    try {
        connection->open();
        data::Schema::verify(*connection);
    } catch (const data::DbError& error) {
        refuse(error);
        return;
    }
    auto* login = new FrmLogin(mainWindow()); // deletes itself when it closes
    auto* check = new StartupCheck(connection->connectionString(), login);
    QObject::connect(check, &StartupCheck::failed, login, [login](const data::DbError& error) {
        login->hide();
        login->deleteLater();
        refuse(error);
    });
    runningCheck() = check;
    check->start();
    login->show();
}

bool startupCheckFinished() {
    const StartupCheck* check = runningCheck();
    return !check || check->isFinished();
}

bool awaitStartupCheck() {
    StartupCheck* check = runningCheck();
    if (!check || check->isFinished())
        return !check || check->await();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool passed = check->await();
    QApplication::restoreOverrideCursor();
    return passed;
}

} // namespace quorrin::app
