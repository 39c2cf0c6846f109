#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class QLineEdit;
class QPushButton;

namespace quorrin::app {

// What a successful login opens, and with which menu: the full one only for an administrator.
enum class MenuAccess { Full, Restricted };
using OpenMainWindow = std::function<void(MenuAccess)>;

// The first window of every run. It checks a name and password against the accounts, allows two
// failed attempts and ends the program at the third; on success it restricts the main window's menu
// for accounts that are not administrators, closes itself and shows the main window.
//
// Passwords are stored as Argon2id hashes: the name is matched as the database compares text
// (ignoring letter case), the password exactly, by verifying it against the stored hash.
class FrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit FrmLogin(OpenMainWindow openMainWindow);

protected:
    void reject() override {}                     // Escape does nothing
    void changeEvent(QEvent* event) override;     // the window has no minimise button
    void closeEvent(QCloseEvent* event) override; // the window has no close button

private:
    void CmdLogin_Click();
    void CmdCancel_Click();

    OpenMainWindow openMainWindow_;
    QLineEdit* userName_;
    QLineEdit* password_;
    QPushButton* login_;
    QPushButton* cancel_;
    std::uint8_t failedAttempts_ = 0;
    bool loggedIn_ = false;
};

} // namespace quorrin::app
