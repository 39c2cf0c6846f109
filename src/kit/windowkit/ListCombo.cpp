#include "kit/windowkit/ListCombo.h"

#include "data/Recordset.h"

#include <QComboBox>
#include <QStringList>

namespace quorrin::app {

void attachList(QComboBox& combo, const data::Recordset& list, const QString& column) {
    const int field = list.fieldIndex(column);
    QStringList values;
    for (long row = 0; row < list.recordCount(); ++row) {
        const data::CellView cell = list.cellAt(row, field);
        if (cell.type != data::ValueType::Null) // a keyset row deleted elsewhere reads as null
            values << cell.toValue().toText();
    }
    const QString text = combo.currentText();
    combo.clear();
    combo.addItems(values);
    combo.setCurrentIndex(combo.findText(text));
    combo.setEditText(text);
}

} // namespace quorrin::app
