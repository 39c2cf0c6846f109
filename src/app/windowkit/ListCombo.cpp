/*
 * Fills a combo box from one recordset column, finding the column by its name.
 */
#include "ListCombo.h"

#include "Recordset.h"
#include "TextListModel.h"

namespace quorrin::app {

void attachList(QComboBox& combo, const data::Recordset& list, const QString& column) {
    setComboList(combo, list.listValues(list.fieldIndex(column)));
}

} // namespace quorrin::app
