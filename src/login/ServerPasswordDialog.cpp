/*
 * Builds the form that asks for a database server's password. The constructor stacks an optional
 * refusal text, a note naming the server, the masked field and the buttons; the caller runs the
 * dialog and, once it is accepted, fetches the entry with takePassword().
 */
#include "login/ServerPasswordDialog.h"

#include "kit/services/DialogButtons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quorrin::app {

using namespace Qt::StringLiterals;

ServerPasswordDialog::ServerPasswordDialog(const QString& server, const QString& refusal, QWidget* parent)
    : QDialog(parent), password_(new QLineEdit(this)) {
    setObjectName(u"ServerPasswordDialog"_s);
    setWindowTitle(u"数据库服务器口令"_s);
    password_->setObjectName(u"TxtServerPassword"_s);
    password_->setEchoMode(QLineEdit::Password);
    // Neither the input method nor the clipboard may keep what is typed.
    password_->setAttribute(Qt::WA_InputMethodEnabled, false);
    password_->setContextMenuPolicy(Qt::NoContextMenu);

    auto* layout = new QVBoxLayout(this);
    // An empty refusal means a first request, so no line is added; otherwise the reason stands
    // above the note.
    if (!refusal.isEmpty()) {
        auto* refused = new QLabel(refusal, this);
        refused->setObjectName(u"LblRefusal"_s);
        refused->setWordWrap(true);
        layout->addWidget(refused);
    }
    auto* note = new QLabel(u"数据库服务器要求输入口令：%1"_s.arg(server), this);
    note->setObjectName(u"LblServer"_s);
    note->setWordWrap(true);
    // The server text is shown literally, so markup characters in it are not read as rich text.
    note->setTextFormat(Qt::PlainText);
    layout->addWidget(note);

    auto* form = new QFormLayout;
    auto* label = new QLabel(u"口令(&P)："_s, this);
    label->setObjectName(u"LblServerPassword"_s);
    label->setBuddy(password_);
    form->addRow(label, password_);
    layout->addLayout(form);

    QDialogButtonBox* buttons = makeOkCancelButtons(*this);
    layout->addWidget(buttons);
    password_->setFocus();
}

// Encodes the entry before the field is emptied; a second call therefore returns an empty array.
QByteArray ServerPasswordDialog::takePassword() {
    const QByteArray password = password_->text().toUtf8();
    password_->clear();
    return password;
}

} // namespace quorrin::app
