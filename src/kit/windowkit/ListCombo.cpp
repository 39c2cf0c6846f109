#include "kit/windowkit/ListCombo.h"

#include "data/Recordset.h"

#include <QComboBox>
#include <QStringList>
#include "kit/windowkit/TextListModel.h"

namespace quorrin::app {

void attachList(QComboBox& combo, const data::Recordset& list, const QString& column) {
    setComboList(combo, list.listValues(list.fieldIndex(column)));
}

} // namespace quorrin::app
