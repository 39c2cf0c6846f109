/*
 * Takes the typed name, password, confirmation and privilege, checks them, and writes one row with
 * the password hashed. A press of the confirming button runs from entries through refusal to
 * addAccount; a refusal or a failed write leaves the window open for another try, and only success
 * closes it. The recordset is opened on load and kept between tries, so addAccount opens it again
 * if it was closed meanwhile and leaves no half-added row behind.
 */
#include "accounts/FrmAddUsers.h"

#include "accounts/FieldPanel.h"
#include "data/DbError.h"
#include "kit/database/Database.h"
#include "kit/services/MessageBox.h"
#include "kit/services/TabOrder.h"
#include "kit/windowkit/RecordCommands.h"
#include "kit/windowkit/TypedTextCombo.h"
#include "passwords/PasswordHash.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace quorrin::accounts {

using namespace Qt::StringLiterals;
using app::Message;
using app::MessageIcon;

namespace {

const QString PasswordTip = u"用户密码字符长度不能超过15"_s;
constexpr int Longest = 15;

// Gives the message for the first rule broken, or nothing when the entries may be stored.
// Emptiness is tested first, so a missing confirmation is reported as missing input and not as a
// mismatch. Lengths are in QString's UTF-16 units: a name of 15 passes, one of 16 is refused.
std::optional<Message> refusal(const QString& name, const QString& password, const QString& confirmation) {
    if (name.isEmpty() || password.isEmpty() || confirmation.isEmpty())
        return Message{u"请输入要添加的用户名及密码 "_s, u"错误提示"_s, MessageIcon::Information};
    // The confirmation is not measured: it has to equal the password anyway.
    if (name.size() > Longest || password.size() > Longest)
        return Message{u"用户名与密码长度不能大于15"_s, u"验证错误"_s, MessageIcon::Information};
    if (confirmation != password)
        return Message{u"两次密码不一致 "_s, u"验证错误"_s, MessageIcon::Warning};
    return std::nullopt;
}

} // namespace

FrmAddUsers::FrmAddUsers()
    : ChildWindow(u"添加用户"_s, QSize(4590, 3150), app::Border::Fixed, app::ControlBox::Shown) {
    setObjectName(u"FrmAddUsers"_s);
    unloadOnEscape();

    auto* panel = new FieldPanel(u"PicAddUser"_s, this);
    userName_ = panel->addTextField(u"LblUserName"_s, u"用户名称："_s, u"TxtUserName"_s, 15, Echo::Normal);
    userName_->setToolTip(u"用户名称字符长度不能超过15"_s);
    password_ = panel->addTextField(u"LblPassWord"_s, u"用户密码："_s, u"TxtPassWord"_s, 10, Echo::Password);
    password_->setToolTip(PasswordTip);
    // addTextField returns only the field, so the caption is found again by its object name; the
    // name here has to stay the same as the one passed above, or findChild returns null.
    panel->findChild<QLabel*>(u"LblPassWord"_s)->setToolTip(PasswordTip);
    confirmation_ = panel->addTextField(u"LblOkPwd"_s, u"确认密码："_s, u"TxtOkPwd"_s, 10, Echo::Password);
    confirmation_->setToolTip(PasswordTip);

    privilege_ = new QComboBox(panel);
    privilege_->setObjectName(u"CmbPopedom"_s);
    app::makeTypedTextCombo(*privilege_); // a typed privilege is stored as typed
    // The order matters: formLoad selects the privilege by its index.
    privilege_->addItems({u"Administrators"_s, u"Guest"_s});
    panel->addRow(u"LblPopedom"_s, u"用户权限："_s, privilege_);

    ok_ = new QPushButton(u"确认(&O)"_s, this);
    ok_->setObjectName(u"CmdOK"_s);
    ok_->setDefault(true);
    auto* cancel = new QPushButton(u"取消(&C)"_s, this);
    cancel->setObjectName(u"CmdCancel"_s);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok_);
    buttons->addStretch();
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    // Comes after the fields and buttons have been put into their layouts, since the order is
    // taken from there.
    app::setTabOrderFromLayout(*this);

    connect(ok_, &QPushButton::clicked, this, &FrmAddUsers::CmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &FrmAddUsers::unloadWindow);
    // A default button acts only in dialogs, so each field's Enter presses 确认 itself.
    for (QLineEdit* field : {userName_, password_, confirmation_, privilege_->lineEdit()})
        connect(field, &QLineEdit::returnPressed, ok_, &QPushButton::click);
}

// Starts each load with empty fields, so no password typed earlier is left in them. The window is
// placed at a third of the main window's width and a sixth of its height: 4000 and 1500 for a main
// window of 12000 by 9000.
void FrmAddUsers::formLoad() {
    const QSize main = mainWindowSizeTwips();
    placeInMainWindow({main.width() / 3.0, main.height() / 6.0});
    for (QLineEdit* field : {userName_, password_, confirmation_})
        field->clear();
    privilege_->setCurrentIndex(1); // "Guest"
    userName_->setFocus();
    openTableIfClosed();
}

void FrmAddUsers::formUnload() {
    usersRs_.close();
}

void FrmAddUsers::openTableIfClosed() {
    if (!usersRs_.isOpen())
        app::openOnDbConn(usersRs_, data::Source::table(u"管理用户"_s), data::LockType::Pessimistic);
}

// Trimmed copies of what is typed. The checks and the stored row both use them, so a name of
// spaces alone counts as empty.
FrmAddUsers::Entries FrmAddUsers::entries() const {
    return {trimmedText(*userName_), trimmedText(*password_), trimmedText(*confirmation_),
            privilege_->currentText().trimmed()};
}

void FrmAddUsers::CmdOK_Click() {
    const Entries typed = entries();
    // Nothing has touched the table yet, so a refusal needs no undoing.
    if (const std::optional<Message> refused = refusal(typed.name, typed.password, typed.confirmation)) {
        app::messageBox().show(*refused);
        return;
    }
    // addAccount has already told the user why it failed.
    if (!addAccount(typed))
        return;
    app::showMessage(u"用户添加成功"_s, u"添加成功"_s, MessageIcon::None);
    unloadWindow();
}

// Returns whether the row was written. Hashing comes first, so running out of memory there leaves
// the recordset untouched; errors of the data layer go to the second function given to guardData.
bool FrmAddUsers::addAccount(const Entries& typed) {
    // Only the password's hash is stored, never the password itself.
    QString storedPassword;
    try {
        storedPassword = PasswordHash::hash(typed.password);
    } catch (const std::exception&) { // hashing ran out of memory; nothing was begun
        app::showMessage(u"内存不足，用户未添加。"_s, app::applicationTitle(), MessageIcon::None);
        return false;
    }
    return app::guardData(
        [&] {
            openTableIfClosed(); // a database backup closes it
            // The row exists only in the recordset until update() writes it; a name already in the
            // table makes the write fail.
            usersRs_.addNew();
            usersRs_.setValue(u"用户名称"_s, typed.name);
            usersRs_.setValue(u"用户口令"_s, storedPassword);
            usersRs_.setValue(u"用户权限"_s, typed.privilege);
            usersRs_.update();
        },
        [this](const data::DbError& error) {
            // The recordset outlives this failure, so a row still pending has to be dropped before
            // the next try. When the error came before addNew there is none, hence the test.
            if (usersRs_.editMode() == data::EditMode::Adding)
                usersRs_.cancelUpdate();
            // The one rule of the table is its unique name; any other failure has a text of its own.
            if (error.isConstraintViolation())
                app::showMessage(u"用户已存在 "_s, u"提示信息"_s, MessageIcon::Information);
            else
                app::reportDataError(error);
        });
}

} // namespace quorrin::accounts
