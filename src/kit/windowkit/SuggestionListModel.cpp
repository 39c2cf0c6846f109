#include "kit/windowkit/SuggestionListModel.h"

namespace quorrin::app {

void SuggestionListModel::setList(QAbstractItemModel* list) {
    if (index_)
        index_->disconnect(this);
    list_ = list;
    index_ = list ? &SortedListIndex::of(*list) : nullptr;
    if (index_) {
        connect(index_, &SortedListIndex::changed, this, &SuggestionListModel::drop);
        connect(index_, &QObject::destroyed, this, &SuggestionListModel::drop); // the list goes with it
    }
    show({});
}

void SuggestionListModel::suggestFor(const QString& text) {
    text_ = text;
    show(text.isEmpty() || !index_ ? SortedListIndex::Range{} : index_->entriesBeginningWith(text));
}

int SuggestionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(range_.count);
}

QVariant SuggestionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || !list_ || !index_)
        return {};
    return list_->data(list_->index(index_->rowAt(range_.first + std::size_t(index.row())), 0), role);
}

void SuggestionListModel::show(SortedListIndex::Range range) {
    beginResetModel();
    range_ = range;
    endResetModel();
}

void SuggestionListModel::drop() {
    show({});
    Q_EMIT listChanged();
}

} // namespace quorrin::app
