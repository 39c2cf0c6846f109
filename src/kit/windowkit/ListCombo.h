#pragma once

class QComboBox;
class QString;

namespace quorrin::data {
class Recordset;
}

namespace quorrin::app {

// Gives an editable combo box the values of one column of `list` as its drop-down list, in the
// recordset's order, and leaves the combo's text as it was: the list offers values, it never chooses
// one. Rows deleted elsewhere since `list` was opened are left out. Throws DbError.
void attachList(QComboBox& combo, const data::Recordset& list, const QString& column);

} // namespace quorrin::app
