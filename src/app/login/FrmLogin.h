#pragma once

#include <QDialog>

#include <cstdint>

class QLineEdit;
class QPushButton;

namespace quorrin::app {

class Frmmdimain;

// The first window of every run. It checks a name and password against the accounts, allows two
// failed attempts and ends the program at the third; on success it restricts the main window's menu
// for accounts that are not administrators, closes itself and shows the main window.
//
// Passwords are stored as Argon2id hashes: the name is matched as the database compares text
// (ignoring letter case), the password exactly, by verifying it against the stored hash.
class FrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit FrmLogin(Frmmdimain& mainWindow);

protected:
    void reject() override {}                    // Escape does nothing
    void closeEvent(QCloseEvent* event) override; // the window has no close button

private:
    void CmdLogin_Click();
    void CmdCancel_Click();
    enum class Privilege { None, Administrator, Other };
    Privilege lookUp(const QString& name, const QString& password) const;

    Frmmdimain& mainWindow_;
    QLineEdit* userName_;
    QLineEdit* password_;
    QPushButton* login_;
    QPushButton* cancel_;
    std::uint8_t failedAttempts_ = 0;
    bool loggedIn_ = false;
};

} // namespace quorrin::app
