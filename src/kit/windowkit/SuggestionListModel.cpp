/*
 * Presents one range of a SortedListIndex as list rows and copies no entries. A text given before
 * the index is ready is remembered and marked by heldBack_, and is looked up again when the index
 * reports ready or changed. Each new range is shown as a model reset.
 */
#include "kit/windowkit/SuggestionListModel.h"

namespace quorrin::app {

void SuggestionListModel::setList(QAbstractItemModel* list) {
    if (index_)
        index_->disconnect(this);
    list_ = list;
    heldBack_ = false;
    index_ = list ? &SortedListIndex::of(*list) : nullptr;
    if (index_) {
        connect(index_, &SortedListIndex::changed, this, &SuggestionListModel::drop);
        // index_ is a QPointer and already null when destroyed is emitted, so drop does not reach
        // into the dying index.
        connect(index_, &QObject::destroyed, this, &SuggestionListModel::drop); // the list goes with it
        connect(index_, &SortedListIndex::ready, this, &SuggestionListModel::suggestHeldBack);
    }
    show({});
}

void SuggestionListModel::suggestFor(const QString& text) {
    text_ = text;
    heldBack_ = !text.isEmpty() && index_ && !index_->isReady();
    show(text.isEmpty() || !index_ || heldBack_ ? SortedListIndex::Range{}
                                                : index_->entriesBeginningWith(text));
}

void SuggestionListModel::suggestHeldBack() {
    if (!heldBack_)
        return;
    suggestFor(text_);
    if (!heldBack_)
        Q_EMIT suggestionsReady();
}

int SuggestionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(range_.count);
}

QVariant SuggestionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || !list_ || !index_)
        return {};
    // Two steps: with range_.first 40, row 2 is sorted position 42, and rowAt turns that into the
    // list's own row.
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
    suggestHeldBack(); // from the new list, which may need no sorting
}

} // namespace quorrin::app
