/*
 * Checks a name and password and then changes that account's password or deletes the account, from
 * one window with two pages. Each command first asks mayCheck, then refuses empty fields, and only
 * then looks the account up inside guardData. A lookup that finds nothing goes to refuseAttempt
 * and counts as a failure; empty fields and database errors do not. Both pages share one
 * PasswordAttempts, so failures on either add up.
 */
#include "accounts/FrmModifyPassWord.h"

#include "accounts/FieldPanel.h"
#include "accounts/PasswordAttempts.h"
#include "data/DbError.h"
#include "kit/database/Database.h"
#include "kit/services/MessageBox.h"
#include "kit/services/TabOrder.h"
#include "kit/services/UntrappedError.h"
#include "kit/windowkit/RecordCommands.h"
#include "passwords/AccountLookup.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <initializer_list>

namespace quorrin::accounts {

using namespace Qt::StringLiterals;
using app::MessageAnswer;
using app::MessageButtons;
using app::MessageIcon;

namespace {

// A page: its panel of fields above, the confirming button bottom left and the closing one bottom right.
QWidget* layOutPage(QWidget* page, FieldPanel* panel, QPushButton* confirm, QPushButton* close) {
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(confirm);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    return page;
}

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* page) {
    auto* button = new QPushButton(caption, page);
    button->setObjectName(name);
    return button;
}

} // namespace

// The guard and the tab widget are made in the initializer list because the page builders use
// both: each page is a child of the tabs and registers its button with the guard.
FrmModifyPassWord::FrmModifyPassWord()
    : ChildWindow(u"修改密码"_s, QSize(4350, 3510), app::Border::Fixed, app::ControlBox::Shown),
      attempts_(new PasswordAttempts(this)), tabs_(new QTabWidget(this)) {
    setObjectName(u"FrmModifyPassWord"_s);
    tabs_->setObjectName(u"SSTModify"_s);
    tabs_->addTab(makeChangePage(), u"修改密码"_s);
    tabs_->addTab(makeDeletePage(), u"删除用户"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    app::setTabOrderFromLayout(*this);
}

QWidget* FrmModifyPassWord::makeChangePage() {
    auto* page = new QWidget(tabs_);
    auto* panel = new FieldPanel(u"Picture1"_s, page);
    userName_ = panel->addTextField(u"LblUserName"_s, u"用户名称："_s, u"TxtUserName"_s, 15, Echo::Normal);
    oldPassword_ = panel->addTextField(u"LblForPWD"_s, u"原始密码："_s, u"TxtForPWD"_s, 10, Echo::Password);
    newPassword_ = panel->addTextField(u"LblNewPWD"_s, u"新 密 码："_s, u"TxtNewPWD"_s, 10, Echo::Password);
    QPushButton* ok = makeButton(u"CmdOK"_s, u"确认(&O)"_s, page);
    QPushButton* back = makeButton(u"CmdReture"_s, u"返回(&R)"_s, page);
    // Only the confirming button is guarded, so the window can still be left during a delay.
    attempts_->guard(ok);
    connect(ok, &QPushButton::clicked, this, &FrmModifyPassWord::CmdOK_Click);
    connect(back, &QPushButton::clicked, this, &FrmModifyPassWord::unloadWindow);
    return layOutPage(page, panel, ok, back);
}

QWidget* FrmModifyPassWord::makeDeletePage() {
    auto* page = new QWidget(tabs_);
    auto* panel = new FieldPanel(u"Picture2"_s, page);
    deleteName_ = panel->addTextField(u"LblName"_s, u"用户名称："_s, u"TxtName"_s, 15, Echo::Normal);
    deletePassword_ =
        panel->addTextField(u"LlbPassWord"_s, u"用户口令："_s, u"TxtPassWord"_s, 10, Echo::Password);
    QPushButton* remove = makeButton(u"CmdDelUser"_s, u"删除(&D)"_s, page);
    QPushButton* close = makeButton(u"CmdClose"_s, u"关闭(&C)"_s, page);
    // Joins the same guard as the button of the other page: a wrong password there disables this
    // one too.
    attempts_->guard(remove);
    connect(remove, &QPushButton::clicked, this, &FrmModifyPassWord::CmdDelUser_Click);
    connect(close, &QPushButton::clicked, this, &FrmModifyPassWord::unloadWindow);
    return layOutPage(page, panel, remove, close);
}

// Clears both pages on each load but leaves the failure count alone, so closing and reopening the
// window gives no new tries.
void FrmModifyPassWord::formLoad() {
    const QSize main = mainWindowSizeTwips();
    placeInMainWindow({main.width() / 3.0, main.height() / 6.0});
    for (QLineEdit* field : {userName_, oldPassword_, newPassword_, deleteName_, deletePassword_})
        field->clear();
    // The name field that gets the focus is on the first page, so that page is brought up first.
    tabs_->setCurrentIndex(0);
    userName_->setFocus();
}

// Shown with the last allowed failure and again at each later press.
void FrmModifyPassWord::showNoMoreAttempts(const QString& title) {
    app::showMessage(u"用户名或密码已错误三次，本次运行中不能再修改密码或删除用户。请重新启动程序后再试。"_s,
                     title, MessageIcon::Warning);
}

bool FrmModifyPassWord::mayCheck(const QString& title) {
    // Tested before the delay because the last failure starts none: the buttons stay enabled, and
    // a press has to be answered with the reason.
    if (attempts_->exhausted()) {
        showNoMoreAttempts(title);
        return false;
    }
    return !attempts_->waiting(); // the buttons are disabled meanwhile; a click queued before is dropped
}

// Called once for each lookup that found no account.
void FrmModifyPassWord::refuseAttempt(const QString& refusal, const QString& title, MessageIcon icon) {
    // This failure is not counted yet. With three allowed, failuresLeft() is 3, 2 and then 1 at
    // the first, second and third, so the third shows the final message instead of the refusal.
    if (attempts_->failuresLeft() == 1)
        showNoMoreAttempts(title);
    else
        app::showMessage(refusal, title, icon);
    attempts_->failed(); // after the message: the delay runs from when it is answered
}

void FrmModifyPassWord::CmdOK_Click() {
    if (!mayCheck(u"验证失败"_s))
        return;
    const QString name = trimmedText(*userName_);
    const QString oldPassword = trimmedText(*oldPassword_);
    const QString newPassword = trimmedText(*newPassword_);
    if (name.isEmpty() || oldPassword.isEmpty() || newPassword.isEmpty()) {
        app::showMessage(u"请输入要修改的用户名及密码 "_s, u"错误提示"_s, MessageIcon::Information);
        return;
    }
    // Together with looked, this tells three results apart: a database error, already reported; no
    // matching account, which counts as a failure; and a changed password.
    bool changed = false;
    const bool looked = app::guardData(
        [&] {
            // Lives only inside this function, so the lookup is gone before any of the messages
            // below waits for an answer.
            AccountLookup account(app::DbConn(), name, oldPassword);
            if (account.found()) {
                account.changePassword(newPassword);
                // Set after the change, so an error thrown by it does not pass for success.
                changed = true;
            }
        },
        app::reportWriteRefusalOrEnd);
    if (!looked)
        return;
    if (!changed) {
        // Name and password are looked up together, so the message does not say which of them was
        // wrong.
        refuseAttempt(u"没有该用户"_s, u"验证失败"_s, MessageIcon::Warning);
        return;
    }
    app::showMessage(u"密码修改成功"_s, u"密码修改"_s, MessageIcon::None);
    unloadWindow();
}

// Follows the same steps as the password change, with a question before the account is deleted.
void FrmModifyPassWord::CmdDelUser_Click() {
    if (!mayCheck(u"删除失败"_s))
        return;
    const QString name = trimmedText(*deleteName_);
    const QString password = trimmedText(*deletePassword_);
    if (name.isEmpty() || password.isEmpty()) {
        app::showMessage(u"请输入要删除的用户名及密码"_s, u"验证错误"_s, MessageIcon::Information);
        return;
    }
    // A yes or no would not do here: declining the question must be told apart from a wrong
    // password, or it would cost the user a try.
    enum class Outcome { NoAccount, Kept, Deleted };
    Outcome outcome = Outcome::NoAccount;
    const bool looked = app::guardData(
        [&] {
            AccountLookup account(app::DbConn(), name, password);
            if (account.found()) {
                // Set before the question, so the answer No leaves this value: the name and
                // password were right and nothing is counted.
                outcome = Outcome::Kept;
                // Asked while the lookup is still alive, because deleteAccount works on the
                // account it found.
                if (app::showMessage(u"确定删除该用户？"_s, u"删除用户"_s, MessageIcon::Information,
                                     MessageButtons::YesNo) == MessageAnswer::Yes) {
                    account.deleteAccount();
                    outcome = Outcome::Deleted;
                }
            }
        },
        app::reportWriteRefusalOrEnd);
    if (!looked)
        return;
    switch (outcome) {
    case Outcome::NoAccount:
        refuseAttempt(u"没有该用户"_s, u"删除失败"_s, MessageIcon::None);
        break;
    // The window stays open with its fields as typed.
    case Outcome::Kept:
        break;
    case Outcome::Deleted:
        app::showMessage(u"用户已删除"_s, u"删除成功"_s, MessageIcon::None);
        unloadWindow();
        break;
    }
}

} // namespace quorrin::accounts
