#pragma once

// The window that changes an account's password (page "修改密码") or deletes an account (page
// "删除用户"). Both identify the account by its name and current password as typed; neither looks at
// who is signed in. Each command looks the account up afresh and closes the lookup before it ends.
// Both checks share one guard against guessing: a growing delay after each wrong name or password, and
// no further check after the third for as long as the program runs (the window lives for the run).

#include "kit/services/ChildWindow.h"
#include "kit/services/MessageBox.h"

class QLineEdit;
class QTabWidget;

namespace quorrin::accounts {
class PasswordAttempts;
}

namespace quorrin::accounts {

class FrmModifyPassWord final : public app::ChildWindow {
    Q_OBJECT

public:
    FrmModifyPassWord();

protected:
    void formLoad() override;

private:
    QWidget* makeChangePage();
    QWidget* makeDeletePage();
    void CmdOK_Click();
    void CmdDelUser_Click();
    // False while the guard waits, and after the last allowed failure, which it then tells the user.
    bool mayCheck(const QString& title);
    // Counts a wrong name or password and tells the user: `refusal` until the last allowed failure.
    void refuseAttempt(const QString& refusal, const QString& title, app::MessageIcon icon);
    static void showNoMoreAttempts(const QString& title);

    PasswordAttempts* attempts_;
    QTabWidget* tabs_;
    QLineEdit* userName_;
    QLineEdit* oldPassword_;
    QLineEdit* newPassword_;
    QLineEdit* deleteName_;
    QLineEdit* deletePassword_;
};

} // namespace quorrin::accounts
