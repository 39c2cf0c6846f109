// fault_program APPDIR SCENARIO NAME PASSWORD: the real program on APPDIR, from start-up to its end,
// driven through its windows. It saves rows to 部门管理 through a private snapshot and through a
// cursor on the shared connection, both left open, and then ends the program one way:
//
//     cancel       the login's 取消
//     logins       three failed logins
//     exit         logged in, 退出系统 answered Yes
//     closebox     logged in, the main window's close box
//     untrapped    logged in, 修改密码 with its table gone (an error no handler traps)
//
// It writes one line per step to standard output: "decoy 1" after a login attempt when the login's
// decoy hash was made by the time it was answered, whatever the name, "saved NAME" for each save the data
// layer reported as done, and "message TEXT" for each message box, answered Yes.

#include "MenuChoice.h"
#include "data/Recordset.h"
#include "data/Source.h"
#include "kit/database/Database.h"
#include "kit/services/MessageBox.h"
#include "passwords/PasswordHash.h"
#include "shell/Frmmdimain.h"
#include "shell/MainMenu.h"
#include "shell/Program.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace quorrin;

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class AnsweringYes final : public app::MessageBoxService {
public:
    app::MessageAnswer show(const app::Message& message) override {
        say(u"message "_s + message.text);
        return message.buttons == app::MessageButtons::YesNo ? app::MessageAnswer::Yes
                                                             : app::MessageAnswer::Ok;
    }
};

QWidget* loginWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == u"FrmLogin"_s && window->isVisible())
            return window;
    return nullptr;
}

void logIn(QWidget& login, const QString& name, const QString& password) {
    login.findChild<QLineEdit*>(u"TxtUserName"_s)->setText(name);
    login.findChild<QLineEdit*>(u"TxtPassword"_s)->setText(password);
    login.findChild<QPushButton*>(u"CmdLogin"_s)->click();
    say(u"decoy %1"_s.arg(accounts::PasswordHash::decoyHashIsMade() ? 1 : 0));
}

// Held open until the end, as windows hold theirs.
std::unique_ptr<data::Recordset> snapshot;
std::unique_ptr<data::Recordset> cursor;

void saveRows() {
    static int saved = 0;
    snapshot = app::OpenRecordset(u"部门管理"_s);
    cursor = std::make_unique<data::Recordset>();
    app::openOnDbConn(*cursor, data::Source::table(u"部门管理"_s), data::LockType::Optimistic);
    for (int i = 0; i < 20; ++i) {
        data::Recordset& recordset = i % 2 == 0 ? *snapshot : *cursor;
        const QString name = u"部门%1"_s.arg(++saved);
        recordset.addNew();
        recordset.setValue(0, data::Value(name));
        recordset.update();
        say(u"saved "_s + name);
    }
}

void dropAccounts(const QString& applicationFolder) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((applicationFolder + u"/DateBase/DateBase.mdb"_s).toUtf8().constData(), &db,
                    SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "ALTER TABLE 管理用户 RENAME TO 旧用户", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void choose(const QString& item) {
    test::chooseMenuItem(*app::mainWindow().findChild<QAction*>(item));
}

void play(const QString& scenario, const QString& folder, const QString& name, const QString& password) {
    QWidget* login = loginWindow();
    if (!login) {
        say(u"no login window"_s);
        return;
    }
    saveRows();
    if (scenario == u"cancel"_s) {
        login->findChild<QPushButton*>(u"CmdCancel"_s)->click();
    } else if (scenario == u"logins"_s) {
        for (int i = 0; i < 3; ++i)
            logIn(*login, name, password + u"-wrong"_s);
    } else {
        logIn(*login, name, password);
        saveRows();
        if (scenario == u"exit"_s) {
            choose(app::exitItemName());
        } else if (scenario == u"closebox"_s) {
            app::mainWindow().close();
        } else if (scenario == u"untrapped"_s) {
            choose(u"mnuModifyPWD"_s);
            dropAccounts(folder);
            auto* window = app::mainWindow().findChild<QWidget*>(u"FrmModifyPassWord"_s);
            window->findChild<QLineEdit*>(u"TxtUserName"_s)->setText(name);
            window->findChild<QLineEdit*>(u"TxtForPWD"_s)->setText(password);
            window->findChild<QLineEdit*>(u"TxtNewPWD"_s)->setText(password);
            window->findChild<QPushButton*>(u"CmdOK"_s)->click();
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: fault_program APPDIR SCENARIO NAME PASSWORD\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString scenario = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    const QString password = QString::fromLocal8Bit(argv[4]);
    app::setMessageBoxService(std::make_unique<AnsweringYes>());
    QTimer::singleShot(0, [=] { play(scenario, folder, name, password); });
    app::runProgram(folder);
}
