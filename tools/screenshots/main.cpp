// quorrin-screenshots APPDIR OUTDIR [NAME...]: the pictures of the user guide. Signs in to the database
// under APPDIR (made with quorrin-initdb --sample) with an account of its own, puts each window in the
// state the guide describes and saves a picture of the main window as OUTDIR/NAME.png, taken from the
// screen as a clerk sees it: with its title bar and the menu, tooltip or message that lies over it.
// Given names, it takes only those pictures. Run it on an X display with a window manager
// (scripts/screenshots starts Xvfb and openbox); QT_SCALE_FACTOR makes the pictures at another scale.

#include "data/Recordset.h"
#include "kit/database/Database.h"
#include "kit/services/ChildWindow.h"
#include "kit/services/ChineseFonts.h"
#include "login/FrmLogin.h"
#include "passwords/PasswordHash.h"
#include "shell/ApplicationIcon.h"
#include "shell/Frmmdimain.h"
#include "shell/Startup.h"
#include "shell/WindowWiring.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEventLoop>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

using namespace quorrin;
using namespace Qt::StringLiterals;

namespace {

// The tool's own account. A guest, so that the picture of the menu shows the greyed items.
const QString kGuestName = u"访客示例"_s;
const QString kGuestPassword = u"guest"_s;

// A control the pictures need is missing: the window changed and the tool must follow it.
class MissingControl : public std::runtime_error {
public:
    explicit MissingControl(const QString& name)
        : std::runtime_error(("no control named " + name).toStdString()) {}
};

template <typename Control> Control& find(const QObject& parent, const QString& name) {
    auto* control = parent.findChild<Control*>(name);
    if (!control)
        throw MissingControl(name);
    return *control;
}

void settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The window manager maps, frames and places windows at its own pace; the pictures wait for it.
void letTheScreenCatchUp() {
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    settle();
}

// The window as the user sees it on the screen: its frame with the title bar, and whatever lies over
// it (a menu, a tooltip, a message box).
QPixmap picture(QWidget& window) {
    letTheScreenCatchUp();
    return window.screen()->grabWindow(0, window.frameGeometry().x(), window.frameGeometry().y(),
                                       window.frameGeometry().width(), window.frameGeometry().height());
}

class Album {
public:
    Album(const QString& folder, const QStringList& only) : folder_(folder), only_(only) {
        QDir().mkpath(folder);
    }

    // Whether the picture of that name is to be taken.
    bool wants(const QString& name) const { return only_.isEmpty() || only_.contains(name); }

    void save(QWidget& window, const QString& name) const {
        if (!wants(name))
            return;
        const QString file = folder_ + u'/' + name + u".png"_s;
        if (!picture(window).save(file))
            throw std::runtime_error(("cannot write " + file).toStdString());
        std::printf("%s\n", qPrintable(file));
    }

private:
    QString folder_;
    QStringList only_;
};

void addGuest() {
    data::Recordset accounts;
    app::openOnDbConn(accounts, data::Source::table(u"管理用户"_s), data::LockType::Pessimistic);
    accounts.addNew();
    accounts.setValue(0, data::Value(kGuestName));
    accounts.setValue(1, data::Value(accounts::PasswordHash::hash(kGuestPassword)));
    accounts.setValue(2, data::Value(u"Guest"_s));
    accounts.update();
}

app::FrmLogin& loginWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* login = qobject_cast<app::FrmLogin*>(widget); login && login->isVisible())
            return *login;
    throw std::runtime_error("the login window is not shown");
}

void signIn(app::FrmLogin& login) {
    find<QLineEdit>(login, u"TxtUserName"_s).setText(kGuestName);
    find<QLineEdit>(login, u"TxtPassword"_s).setText(kGuestPassword);
    find<QPushButton>(login, u"CmdLogin"_s).click();
    settle();
}

// ---- Window states -------------------------------------------------------------------------------

void click(const QWidget& window, const QString& button) {
    find<QAbstractButton>(window, button).click();
    settle();
}

void clickOption(const QWidget& window, const QString& caption) {
    for (QRadioButton* option : window.findChildren<QRadioButton*>())
        if (option->text() == caption) {
            option->click();
            return;
        }
    throw MissingControl(caption);
}

// Adding an evaluation: an employee chosen, the four ratings given and a remark typed.
void rateAnEmployee(QWidget& window) {
    click(window, u"CmdAdd"_s);
    auto& code = find<QComboBox>(window, u"CmbCode"_s);
    code.setCurrentIndex(std::min(4, code.count() - 1));
    find<QDateEdit>(window, u"DTPDate"_s).setDate(QDate(2024, 12, 20));
    for (const QString& caption : {u"非常满意"_s, u"在岗"_s, u"优"_s, u"熟练"_s})
        clickOption(window, caption);
    find<QPlainTextEdit>(window, u"TxtBeiZhu"_s).setPlainText(u"服务热情，全年无差错。"_s);
}

void queryStarLevel(QWidget& window) {
    find<QComboBox>(window, u"comPb"_s).setCurrentText(u"三级"_s);
    click(window, u"CmdQuery"_s);
}

std::function<void(QWidget&)> showPage(const QString& tabs, int page) {
    return [tabs, page](QWidget& window) { find<QTabWidget>(window, tabs).setCurrentIndex(page); };
}

void queryByJoiningDate(QWidget& window) {
    find<QCheckBox>(window, u"ChKDate"_s).setChecked(true);
    find<QDateEdit>(window, u"DTPFromDate"_s).setDate(QDate(2010, 1, 1));
    find<QDateEdit>(window, u"DTPToDate"_s).setDate(QDate(2016, 12, 31));
    click(window, u"CmdQuery"_s);
}

void queryOneEmployee(QWidget& window) {
    find<QCheckBox>(window, u"ChkCode"_s).setChecked(true);
    auto& code = find<QComboBox>(window, u"CmbCode"_s);
    code.setCurrentIndex(std::min(2, code.count() - 1));
    click(window, u"CmdQuery"_s);
}

// The tooltip that the user-name field shows when the pointer rests on it.
void showNameTooltip(QWidget& window) {
    auto& name = find<QLineEdit>(window, u"TxtUserName"_s);
    const QPoint inside(name.width() / 3, name.height() / 2);
    QHelpEvent event(QEvent::ToolTip, inside, name.mapToGlobal(inside));
    QApplication::sendEvent(&name, &event);
    if (!QToolTip::isVisible())
        throw std::runtime_error("the user-name field shows no tooltip");
}

// ---- Pictures of the main window -----------------------------------------------------------------

struct Scene {
    QString picture;
    QString menuItem; // the item that shows the window
    std::function<void(QWidget&)> prepare = {};
};

const std::vector<Scene>& scenes() {
    static const std::vector<Scene> list{
        {u"evaluation-add"_s, u"mnuAddComment"_s, rateAnEmployee},
        {u"star-level"_s, u"员工星级查询"_s, queryStarLevel},
        {u"records"_s, u"mnuAddRecord"_s},
        {u"records-work"_s, u"mnuAddRecord"_s, showPage(u"SSTRecord"_s, 1)},
        {u"records-list"_s, u"mnuAddRecord"_s, showPage(u"SSTRecord"_s, 2)},
        {u"query-records"_s, u"mnuQueryRecord"_s, queryByJoiningDate},
        {u"query-evaluations"_s, u"mnuQueryComment"_s, queryOneEmployee},
        {u"departments"_s, u"mnuDeptManage"_s},
        {u"job-titles"_s, u"职务管理"_s},
        {u"add-user"_s, u"mnuAdduser"_s, showNameTooltip},
        {u"change-password"_s, u"mnuModifyPWD"_s},
        {u"delete-user"_s, u"mnuModifyPWD"_s, showPage(u"SSTModify"_s, 1)},
    };
    return list;
}

app::ChildWindow& openChildWindow(app::Frmmdimain& main, const QString& menuItem) {
    auto& action = find<QAction>(main, menuItem);
    action.setEnabled(true); // the guest's greyed items too, for the picture
    action.trigger();
    settle();
    for (QMdiSubWindow* sub : main.mdiArea().subWindowList())
        if (auto* child = qobject_cast<app::ChildWindow*>(sub->widget()); child && child->isLoaded())
            return *child;
    throw std::runtime_error(("no window shown by " + menuItem).toStdString());
}

void unloadChildWindows(app::Frmmdimain& main) {
    QToolTip::hideText();
    for (QMdiSubWindow* sub : main.mdiArea().subWindowList())
        if (auto* child = qobject_cast<app::ChildWindow*>(sub->widget()))
            child->unloadWindow();
    settle();
}

// The guest's 员工信息 menu, open, with the items that only administrators may use greyed.
void pictureGuestMenu(const Album& album, app::Frmmdimain& main) {
    auto& menu = find<QMenu>(main, u"mnuRecord"_s);
    main.menuBar()->setActiveAction(menu.menuAction());
    album.save(main, u"guest-menu"_s);
    menu.close();
    settle();
}

// The message box that `show` brings up, over the main window; the tool answers it (Escape: 确定,
// or 否 to a question) once it is pictured.
void pictureMessage(const Album& album, app::Frmmdimain& main, const QString& name,
                    const std::function<void()>& show) {
    bool pictured = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        album.save(main, name);
        pictured = true;
        box->reject();
    });
    poll.start(20);
    show();
    if (!pictured)
        throw std::runtime_error(("no message for " + name).toStdString());
}

// The question before an evaluation is deleted.
void pictureDeleteQuestion(const Album& album, app::Frmmdimain& main) {
    app::ChildWindow& window = openChildWindow(main, u"mnuAddComment"_s);
    pictureMessage(album, main, u"evaluation-delete"_s, [&window] { click(window, u"CmdDel"_s); });
    unloadChildWindows(main);
}

void pictureEverything(const Album& album, app::Frmmdimain& main) {
    app::FrmLogin& login = loginWindow();
    addGuest();
    album.save(login, u"login"_s);
    signIn(login);
    pictureGuestMenu(album, main);
    for (const Scene& scene : scenes()) {
        if (!album.wants(scene.picture))
            continue;
        app::ChildWindow& window = openChildWindow(main, scene.menuItem);
        if (scene.prepare)
            scene.prepare(window);
        album.save(main, scene.picture);
        unloadChildWindows(main);
    }
    if (album.wants(u"evaluation-delete"_s))
        pictureDeleteQuestion(album, main);
    if (album.wants(u"backup"_s))
        pictureMessage(album, main, u"backup"_s, [&main] { find<QAction>(main, u"数据库备份"_s).trigger(); });
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: quorrin-screenshots APPDIR OUTDIR [NAME...]\n");
        return 1;
    }
    QStringList only;
    for (int index = 3; index < argc; ++index)
        only << QString::fromLocal8Bit(argv[index]);
    app::installChineseFonts();
    app::installDesktopIdentity();
    app::setApplicationFolder(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    app::Frmmdimain& main = app::mainWindow();
    app::wireWindows(main);
    app::Main();
    try {
        pictureEverything(Album(QString::fromLocal8Bit(argv[2]), only), main);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorrin-screenshots: %s\n", error.what());
        return 2;
    }
    app::DbConn()->close();
    return 0;
}
