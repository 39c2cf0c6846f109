#include "login/FrmLogin.h"

#include "data/Recordset.h"
#include "kit/database/Database.h"
#include "kit/services/AccessKeyGuard.h"
#include "kit/services/ChineseFonts.h"
#include "kit/services/MessageBox.h"
#include "kit/services/ProgramEnd.h"
#include "kit/services/ScreenFit.h"
#include "kit/services/SystemColours.h"
#include "kit/services/TabOrder.h"
#include "kit/services/TextBoxes.h"
#include "kit/services/Twips.h"
#include "kit/services/UntrappedError.h"
#include "login/StartupCheck.h"
#include "passwords/AccountLookup.h"
#include "passwords/PasswordHash.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <utility>

namespace quorrin::app {

namespace {

QFont songBold() {
    QFont font(QStringLiteral("宋体"), 9);
    font.setBold(true);
    return font;
}

QLabel* fieldLabel(const char* objectName, const QString& caption, QLineEdit* field, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setFont(songBold());
    label->setBuddy(field);
    return label;
}

QLineEdit* field(const char* objectName, int maxLength, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setMaxLength(maxLength);
    edit->setFont(songBold());
    return edit;
}

} // namespace

// A caption and a fixed border, no system menu, no minimise, maximise or close button. A tool window
// is one that task bars do not list.
FrmLogin::FrmLogin(OpenMainWindow openMainWindow)
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      openMainWindow_(std::move(openMainWindow)) {
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("系统登录") + QString(21, QLatin1Char(' ')));
    setAttribute(Qt::WA_DeleteOnClose);
    // Made while the window is shown, away from its thread; every attempt waits for it (CmdLogin_Click).
    accounts::PasswordHash::makeDecoyHashSoon();

    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("PicLogin(0)"));
    banner->setAutoFillBackground(true);
    QPalette bannerPalette = banner->palette();
    bannerPalette.setColor(QPalette::Window, activeBorderColour());
    banner->setPalette(bannerPalette);
    auto* welcome = new QLabel(QStringLiteral("Quorrin"), banner);
    welcome->setObjectName(QStringLiteral("LblWelcome(0)"));
    QFont kai(QStringLiteral("楷体_GB2312"), 18);
    kai.setBold(true);
    welcome->setFont(kai);
    QPalette welcomePalette = welcome->palette();
    welcomePalette.setColor(QPalette::WindowText, Qt::black);
    welcome->setPalette(welcomePalette);
    auto* bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(9, 4, 9, 4);
    bannerLayout->addWidget(welcome, 0, Qt::AlignCenter);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PicLogin(1)"));
    userName_ = field("TxtUserName", 15, panel);
    password_ = field("TxtPassword", 10, panel);
    password_->setEchoMode(QLineEdit::Password);
    auto* fields = new QGridLayout(panel);
    fields->setContentsMargins(9, 8, 9, 8);
    fields->addWidget(fieldLabel("LblUserName", QStringLiteral("管理员名称："), userName_, panel), 0, 0);
    fields->addWidget(userName_, 0, 1);
    fields->addWidget(fieldLabel("LblPassword", QStringLiteral("管理员口令："), password_, panel), 1, 0);
    fields->addWidget(password_, 1, 1);

    login_ = new QPushButton(QStringLiteral("登录(&L)"), this);
    login_->setObjectName(QStringLiteral("CmdLogin"));
    login_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel_->setObjectName(QStringLiteral("CmdCancel"));
    cancel_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(login_);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    layout->addWidget(banner);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    setTabOrderFromLayout(*this);

    connect(login_, &QPushButton::clicked, this, &FrmLogin::CmdLogin_Click);
    connect(cancel_, &QPushButton::clicked, this, &FrmLogin::CmdCancel_Click);

    applyTextBoxRules(*this);
    guardAccessKeys();
    // The given client area; larger only where a font leaves the captions no room in it.
    const QSize size = twipsToPixels(QSizeF(5100, 2340));
    setFixedSize(size.expandedTo(minimumSizeHint()));
    centreOnScreen(*this);
}

void FrmLogin::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Some window managers offer to minimise every window; minimised, this one would have no task bar
    // entry to come back from.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QMetaObject::invokeMethod(this, &QWidget::showNormal, Qt::QueuedConnection);
}

void FrmLogin::closeEvent(QCloseEvent* event) {
    // Only a successful login closes the window; the window manager's close is refused.
    if (!loggedIn_)
        event->ignore();
}

void FrmLogin::CmdLogin_Click() {
    const QString name = userName_->text().trimmed();
    const QString password = password_->text().trimmed();
    if (name.isEmpty() || password.isEmpty()) {
        showMessage(QStringLiteral("用户名密码不能为空"), QStringLiteral("登录失败"), MessageIcon::Warning);
        return;
    }
    std::optional<MenuAccess> access;
    try {
        // An unknown name is checked against the decoy hash: every name waits for it alike, so that the
        // first attempt's time does not tell whether the name exists.
        accounts::PasswordHash::decoyHash();
        // Closed at the end of this block: no lookup outlives the attempt.
        const accounts::AccountLookup account(DbConn(), name, password);
        if (account.found())
            access = account.isAdministrator() ? MenuAccess::Full : MenuAccess::Restricted;
    } catch (const std::exception& error) {
        endOnUntrappedError(error);
        return;
    }
    if (access) {
        if (!awaitStartupCheck())
            return; // the damaged file has been reported and the program ends
        loggedIn_ = true;
        close();
        openMainWindow_(*access);
        return;
    }
    if (failedAttempts_ >= 2) {
        showMessage(QStringLiteral("密码错误不得超过三次，否则视您为非法用户！"), QStringLiteral("警告"),
                    MessageIcon::Error);
        endProgramNow(1);
        return;
    }
    showMessage(QStringLiteral("用户名域密码错误"), QStringLiteral("登录失败"), MessageIcon::Warning);
    ++failedAttempts_;
}

void FrmLogin::CmdCancel_Click() {
    endProgramNow(0);
}

} // namespace quorrin::app
