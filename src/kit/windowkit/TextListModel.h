#pragma once

#include "data/TextColumn.h"

#include <QAbstractListModel>

class QComboBox;

namespace quorrin::app {

// A read-only list over a TextColumn: a drop-down of a million codes is one model over one buffer,
// each entry made into a QString only when a view asks for it.
class TextListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TextListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setValues(data::TextColumn values);
    const data::TextColumn& values() const { return values_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // An exact text is looked for in the UTF-8, without a QString per entry: a combo box looks its
    // text up in its list whenever the focus leaves its line edit, as opening its suggestions does.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                                Qt::MatchWrap)) const override;

private:
    data::TextColumn values_;
};

// Gives the combo box `values` as its drop-down list, in a TextListModel of its own, and leaves its
// text as it was: the list offers values, it never chooses one. The combo box stays what it is (its
// editing, completion and case rules are untouched); its popup lays the entries out as rows of one
// height, and its size is not measured from the entries.
void setComboList(QComboBox& combo, data::TextColumn values);

} // namespace quorrin::app
