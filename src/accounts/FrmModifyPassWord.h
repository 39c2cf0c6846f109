#pragma once

// The window that changes an account's password (page "修改密码") or deletes an account (page
// "删除用户"). Both identify the account by its name and current password as typed; neither looks at
// who is signed in. Each command looks the account up afresh and closes the lookup before it ends.

#include "ChildWindow.h"

class QLineEdit;
class QTabWidget;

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

    QTabWidget* tabs_;
    QLineEdit* userName_;
    QLineEdit* oldPassword_;
    QLineEdit* newPassword_;
    QLineEdit* deleteName_;
    QLineEdit* deletePassword_;
};

} // namespace quorrin::accounts
