#include "kit/windowkit/TextListModel.h"

#include "kit/windowkit/TypedTextCombo.h"

#include <QComboBox>
#include <QListView>
#include <utility>

namespace quorrin::app {

void TextListModel::setValues(data::TextColumn values) {
    beginResetModel();
    values_ = std::move(values);
    endResetModel();
}

int TextListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(values_.size());
}

QVariant TextListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return values_.text(std::size_t(index.row()));
}

void setComboList(QComboBox& combo, data::TextColumn values) {
    const QString text = combo.currentText();
    auto* model = qobject_cast<TextListModel*>(combo.model());
    if (!model) {
        model = new TextListModel(&combo);
        // Sizing the box to its longest entry would measure every entry of a long list.
        combo.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo.setModel(model);
        followComboModel(combo); // the typed-text rule's suggestions read the new list
        if (auto* view = qobject_cast<QListView*>(combo.view()))
            view->setUniformItemSizes(true);
    }
    model->setValues(std::move(values));
    combo.setCurrentIndex(int(model->values().find(text))); // in the UTF-8, without a QString per entry
    combo.setEditText(text);
}

} // namespace quorrin::app
