#include "Startup.h"

#include "Database.h"
#include "DbError.h"
#include "FrmLogin.h"
#include "Frmmdimain.h"
#include "MessageBox.h"
#include "ProgramEnd.h"
#include "Schema.h"

namespace quorrin::app {

namespace {
constexpr int CannotOpenDatabase = 2;
}

void Main() {
    const auto& connection = DbConn();
    connection->setConnectionString(connectionString());
    try {
        connection->open();
        data::Schema::verifyIntegrity(*connection);
    } catch (const data::DbError& error) {
        connection->close();
        showMessage(error.description(), applicationTitle(), MessageIcon::Error);
        endProgramNow(CannotOpenDatabase);
        return;
    }
    auto* login = new FrmLogin(mainWindow()); // deletes itself when it closes
    login->show();
}

} // namespace quorrin::app

namespace quorrin::app {

bool startupCheckFinished() {
    return true; // every check runs before the login window shows
}

} // namespace quorrin::app
