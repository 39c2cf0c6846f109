#include "lists/BoundTextBox.h"

#include "data/DbError.h"
#include "data/Recordset.h"
#include "kit/windowkit/DataGuard.h"

#include <QScopedValueRollback>

namespace quorrin::lists {

BoundTextBox::BoundTextBox(const QString& column, QWidget* parent) : QLineEdit(parent), column_(column) {
    // Bound to the text itself, so that typing, pasting, an input method and assistive technology
    // (which sets the text without an edit) all go into the row; showing a row's value does not.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!showing_)
            storeText(text);
    });
}

void BoundTextBox::bind(data::Recordset* recordset) {
    if (recordset_)
        disconnect(recordset_, nullptr, this, nullptr);
    recordset_ = recordset;
    if (recordset_) {
        connect(recordset_, &data::Recordset::moveComplete, this, &BoundTextBox::showValue);
        connect(recordset_, &data::Recordset::rowsReset, this, &BoundTextBox::showValue);
        // A stored or cancelled change of the current row shows what the row now holds.
        connect(recordset_, &data::Recordset::rowChanged, this, [this](long row) {
            if (row == recordset_->currentIndex())
                showValue();
        });
    }
    showValue();
}

void BoundTextBox::showValue() {
    QString value;
    // With no current row (an empty list, a closed recordset) the box is empty.
    app::guardData(
        [&] {
            if (recordset_)
                value = recordset_->value(column_).toText();
        },
        app::ignoreDbError);
    if (value == text())
        return;
    const QScopedValueRollback ownChange(showing_, true);
    setText(value);
}

void BoundTextBox::storeText(const QString& text) {
    if (!recordset_)
        return;
    // When there is no row to hold the text (an empty list), say so rather than let it look kept.
    if (!app::guardData([&] { recordset_->setValue(column_, data::Value(text)); }))
        showValue();
}

} // namespace quorrin::lists
