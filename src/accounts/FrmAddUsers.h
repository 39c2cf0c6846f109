#pragma once

// The window that adds a login account: a name, the password typed twice and a privilege. It adds one
// account and closes. New rows go through a recordset on the whole table 管理用户, opened on DbConn
// when the window loads and closed when it unloads.

#include "data/Recordset.h"
#include "kit/services/ChildWindow.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quorrin::accounts {

class FrmAddUsers final : public app::ChildWindow {
    Q_OBJECT

public:
    FrmAddUsers();

protected:
    void formLoad() override;
    void formUnload() override;

private:
    struct Entries {
        QString name;
        QString password;
        QString confirmation;
        QString privilege;
    };

    Entries entries() const;
    void CmdOK_Click();
    bool addAccount(const Entries& entries);
    void openTableIfClosed();

    QLineEdit* userName_;
    QLineEdit* password_;
    QLineEdit* confirmation_;
    QComboBox* privilege_;
    QPushButton* ok_;
    data::Recordset usersRs_;
};

} // namespace quorrin::accounts
