/*
 * Builds a button box as a child of the dialog, which therefore owns it, and ties the box's two
 * signals to the dialog's own slots.
 */
#include "kit/services/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace quorrin::app {

using namespace Qt::StringLiterals;

QDialogButtonBox* makeOkCancelButtons(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(u"确定(&O)"_s, QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"CmdOK"_s);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(u"取消(&C)"_s, QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"CmdCancel"_s);
    // The roles given above decide the signal: AcceptRole raises accepted, RejectRole raises
    // rejected.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

} // namespace quorrin::app
