// quorrin-screenshots APPDIR OUTDIR: signs in to the database under APPDIR (made with
// quorrin-initdb --sample), opens every window from the menu in turn and saves a picture of the
// main window for each, for the user guide. Run it on the offscreen platform.

#include "ChildWindow.h"
#include "ChineseFonts.h"
#include "Database.h"
#include "FrmLogin.h"
#include "Frmmdimain.h"
#include "MainMenu.h"
#include "PasswordHash.h"
#include "Recordset.h"
#include "Startup.h"
#include "WindowWiring.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace quorrin;

namespace {

void settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void save(QWidget& widget, const QString& file) {
    settle();
    if (!widget.grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// A guest account of the tool's own, so that the guest's menu can be pictured.
void addGuest() {
    data::Recordset accounts;
    app::openOnDbConn(accounts, data::Source::table(QStringLiteral("管理用户")), data::LockType::Pessimistic);
    accounts.addNew();
    accounts.setValue(0, data::Value(QStringLiteral("访客示例")));
    accounts.setValue(1, data::Value(accounts::PasswordHash::hash(QStringLiteral("guest"))));
    accounts.setValue(2, data::Value(QStringLiteral("Guest")));
    accounts.update();
}

app::FrmLogin* loginWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* login = qobject_cast<app::FrmLogin*>(widget); login && login->isVisible())
            return login;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorrin-screenshots APPDIR OUTDIR\n");
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    app::installChineseFonts();
    app::setApplicationFolder(QString::fromLocal8Bit(argv[1]));
    app::Frmmdimain& main = app::mainWindow();
    app::wireWindows(main);
    app::Main();
    app::FrmLogin* login = loginWindow();
    if (!login)
        return 2;
    addGuest();
    save(*login, out + QStringLiteral("/login.png"));

    login->findChild<QLineEdit*>(QStringLiteral("TxtUserName"))->setText(QStringLiteral("访客示例"));
    login->findChild<QLineEdit*>(QStringLiteral("TxtPassword"))->setText(QStringLiteral("guest"));
    login->findChild<QPushButton*>(QStringLiteral("CmdLogin"))->click();
    settle();
    save(main, out + QStringLiteral("/main-guest.png"));

    // Every window that a menu item shows, one picture each, the others unloaded first.
    for (const app::MainMenuEntry& menu : app::mainMenuLayout()) {
        for (const app::MainMenuItem& item : menu.items) {
            if (item.kind != app::MenuItemKind::Window || !item.sameWindowAs.isEmpty())
                continue;
            auto* action = main.findChild<QAction*>(item.name);
            if (!action)
                continue;
            action->setEnabled(true); // the guest's greyed items too, for the picture
            action->trigger();
            settle();
            save(main, out + QStringLiteral("/%1.png").arg(item.name));
            for (QMdiSubWindow* sub : main.mdiArea().subWindowList())
                if (auto* child = qobject_cast<app::ChildWindow*>(sub->widget()))
                    child->unloadWindow();
        }
    }
    app::DbConn()->close();
    return 0;
}
