/*
 * Serves the entries of a TextColumn as list rows and finds exact texts by comparing UTF-8 bytes.
 * setComboList puts such a model into a combo box on the first call and only replaces its values
 * on later ones.
 */
#include "kit/windowkit/TextListModel.h"

#include "kit/windowkit/TypedTextCombo.h"

#include <QComboBox>
#include <QListView>
#include <algorithm>
#include <string_view>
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

QModelIndexList TextListModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                     Qt::MatchFlags flags) const {
    const Qt::MatchFlags type = flags & ~(Qt::MatchWrap | Qt::MatchRecursive);
    // Only these case-sensitive whole-text forms and a plain MatchExactly can be decided by
    // comparing bytes; other kinds of match go to the base class.
    const bool exactText = type == Qt::MatchExactly || type == (Qt::MatchExactly | Qt::MatchCaseSensitive) ||
                           type == (Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (!exactText || value.typeId() != QMetaType::QString ||
        (role != Qt::DisplayRole && role != Qt::EditRole) || start.parent().isValid() ||
        start.column() != 0 || start.row() < 0)
        return QAbstractListModel::match(start, role, value, hits, flags);
    const QByteArray wanted = value.toString().toUtf8();
    const std::string_view bytes(wanted.constData(), std::size_t(wanted.size()));
    QModelIndexList found;
    const std::size_t size = values_.size();
    const std::size_t from = std::min(std::size_t(start.row()), size);
    // With 5 entries and a start at row 3, wrapping visits 3, 4, 0, 1, 2, and without it only 3
    // and 4. An empty list gives 0 rows, so the remainder by size is not reached. Negative hits
    // collect every match.
    const std::size_t rows = flags.testFlag(Qt::MatchWrap) ? size : size - from;
    for (std::size_t step = 0; step < rows && (hits < 0 || found.size() < hits); ++step) {
        const std::size_t row = (from + step) % size;
        if (values_.utf8(row) == bytes)
            found.append(index(int(row)));
    }
    return found;
}

void setComboList(QComboBox& combo, data::TextColumn values) {
    // Read first, because a new model or a reset can change the text in the box.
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
    // Comes last, as setCurrentIndex writes the entry it selects into the box, or clears the box
    // when there is none.
    combo.setEditText(text);
}

} // namespace quorrin::app
