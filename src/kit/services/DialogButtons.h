#pragma once

class QDialog;
class QDialogButtonBox;

namespace quorrin::app {

// The 确定(&O) and 取消(&C) of a small dialog (object names CmdOK and CmdCancel), 确定 the default:
// they accept and reject `dialog`. The caller places the box in the dialog's layout.
QDialogButtonBox* makeOkCancelButtons(QDialog& dialog);

} // namespace quorrin::app
