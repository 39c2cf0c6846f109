/*
 * Fills a combo box's list with one recordset column, found by name through its field index.
 */
#include "kit/windowkit/ListCombo.h"

#include "data/Recordset.h"
#include "kit/windowkit/TextListModel.h"

#include <QComboBox>
#include <QStringList>

namespace quorrin::app {

void attachList(QComboBox& combo, const data::Recordset& list, const QString& column) {
    setComboList(combo, list.listValues(list.fieldIndex(column)));
}

} // namespace quorrin::app
