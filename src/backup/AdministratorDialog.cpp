/*
 * Builds the dialog that collects an administrator's name and password. It checks nothing itself:
 * the caller reads both texts through the accessors after the dialog closes and judges them
 * elsewhere.
 */
#include "backup/AdministratorDialog.h"

#include "kit/services/DialogButtons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {
// The limits of the login's fields.
constexpr int kMaxNameLength = 15;
constexpr int kMaxPasswordLength = 10;

QLineEdit* field(QWidget* parent, const QString& objectName, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setMaxLength(maxLength);
    return edit;
}
} // namespace

// Both fields are created in the initializer list with the dialog as parent, so the body can use
// them at once and Qt deletes them with the dialog.
AdministratorDialog::AdministratorDialog(QWidget* parent)
    : QDialog(parent), name_(field(this, u"TxtUserName"_s, kMaxNameLength)),
      password_(field(this, u"TxtPassword"_s, kMaxPasswordLength)) {
    setObjectName(u"AdministratorDialog"_s);
    setWindowTitle(u"恢复数据库"_s);
    password_->setEchoMode(QLineEdit::Password);

    // Has no parent until addLayout puts it into the dialog's layout below, which then owns it.
    auto* form = new QFormLayout;
    auto* nameLabel = new QLabel(u"管理员名称："_s, this);
    nameLabel->setObjectName(u"LblUserName"_s);
    nameLabel->setBuddy(name_);
    auto* passwordLabel = new QLabel(u"管理员口令："_s, this);
    passwordLabel->setObjectName(u"LblPassword"_s);
    passwordLabel->setBuddy(password_);
    form->addRow(nameLabel, name_);
    form->addRow(passwordLabel, password_);

    QDialogButtonBox* buttons = makeOkCancelButtons(*this);

    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(u"恢复数据库需要管理员的名称和口令。"_s, this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// The text as typed, spaces included; isAdministrator trims both values itself.
QString AdministratorDialog::name() const {
    return name_->text();
}

QString AdministratorDialog::password() const {
    return password_->text();
}

} // namespace quorrin::app
