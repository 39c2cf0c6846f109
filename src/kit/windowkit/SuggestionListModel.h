#pragma once

#include "kit/windowkit/SortedListIndex.h"

#include <QAbstractListModel>
#include <QPointer>
#include <cstddef>

namespace quorrin::app {

// The suggestions for a typed text: the entries of a list model that begin with the text in any letter
// case, in order ignoring letter case, as rows of their own. A view over one range of the list's
// SortedListIndex: finding them costs a binary search, whatever the length of the list. While a long
// list is still being sorted there are none; they come with `suggestionsReady` once it is.
class SuggestionListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit SuggestionListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // The list whose entries are suggested; no suggestion until the next text.
    void setList(QAbstractItemModel* list);
    // Suggests the entries that begin with `text`; none for an empty text, and none yet while the
    // list is being sorted.
    void suggestFor(const QString& text);
    // Suggests again for the text last given, after the list changed.
    void suggestAgain() { suggestFor(text_); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // The list has changed, or gone: the suggestions were dropped.
    void listChanged();
    // The suggestions for the text last given, held back while the list was sorted, are there.
    void suggestionsReady();

private:
    void show(SortedListIndex::Range range);
    void drop();
    void suggestHeldBack();

    QPointer<QAbstractItemModel> list_;
    QPointer<SortedListIndex> index_;
    QString text_;
    SortedListIndex::Range range_;
    bool heldBack_ = false; // until the index is ready
};

} // namespace quorrin::app
