/*
 * Presents a recordset to Qt views as a flat table. Binding joins the recordset's before and after
 * signals to the model's matching begin and end calls, so views hear of a change in the row set as
 * it happens. The row count, column count and headers are cached and change only between a begin
 * and its end, while cell contents are read from the recordset on each request.
 */
#include "data/RecordsetModel.h"

#include "data/DbError.h"
#include "data/Recordset.h"

namespace quorrin::data {

namespace {
QVariant display(const CellView& cell) {
    switch (cell.type) {
    case ValueType::Null:
        return {};
    case ValueType::Integer:
        return QVariant::fromValue(static_cast<qlonglong>(cell.integer()));
    case ValueType::Double:
        return cell.real();
    case ValueType::Text:
        return QString::fromUtf8(cell.data, qsizetype(cell.size));
    case ValueType::DateTime: {
        // A time of exactly midnight counts as a date without a time: 2024-03-05 00:00 shows as
        // "2024-03-05".
        const QDateTime when = cell.dateTime();
        return when.time() == QTime(0, 0) ? when.date().toString(QStringLiteral("yyyy-MM-dd"))
                                          : DateText::format(when);
    }
    }
    return {};
}
} // namespace

RecordsetModel::RecordsetModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecordsetModel::setRecordset(Recordset* recordset) {
    // Without this, the previous recordset's signals would go on changing the counts of the new
    // one.
    if (recordset_)
        disconnect(recordset_, nullptr, this, nullptr);
    recordset_ = recordset;
    if (recordset_) {
        connect(recordset_, &Recordset::rowsAboutToReset, this, [this] { beginResetModel(); });
        connect(recordset_, &Recordset::rowsReset, this, [this] {
            readShape();
            endResetModel();
        });
        // QPointer is already null when destroyed() arrives, so this reset leaves an empty model.
        connect(recordset_, &QObject::destroyed, this, &RecordsetModel::resetFromRecordset);
        connect(recordset_, &Recordset::rowAboutToBeInserted, this,
                [this](long row) { beginInsertRows({}, int(row), int(row)); });
        connect(recordset_, &Recordset::rowInserted, this, [this] {
            // The count changes before endInsertRows(), because views ask for rowCount() as soon
            // as that call notifies them.
            ++rows_;
            endInsertRows();
        });
        connect(recordset_, &Recordset::rowAboutToBeRemoved, this,
                [this](long row) { beginRemoveRows({}, int(row), int(row)); });
        connect(recordset_, &Recordset::rowRemoved, this, [this] {
            --rows_;
            endRemoveRows();
        });
        connect(recordset_, &Recordset::rowChanged, this, [this](long row) {
            Q_EMIT dataChanged(index(int(row), 0), index(int(row), columns_ - 1), {Qt::DisplayRole});
        });
    }
    resetFromRecordset();
}

void RecordsetModel::resetFromRecordset() {
    beginResetModel();
    readShape();
    endResetModel();
}

void RecordsetModel::readShape() {
    rows_ = 0;
    columns_ = 0;
    headers_.clear();
    if (recordset_ && recordset_->isOpen()) {
        rows_ = int(recordset_->recordCount());
        columns_ = recordset_->fieldCount();
        for (int i = 0; i < columns_; ++i)
            headers_ << recordset_->fieldName(i);
    }
}

int RecordsetModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : rows_;
}

int RecordsetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_ || !recordset_ ||
        !recordset_->isOpen())
        return {};
    try {
        // A change typed into the current row shows before it is stored.
        if (recordset_->editMode() == EditMode::Editing && recordset_->currentIndex() == index.row())
            return recordset_->value(index.column()).toVariant();
        return display(recordset_->cellAt(index.row(), index.column()));
    } catch (const DbError&) {
        // A failed read leaves the cell blank, since an exception must not pass through the Qt
        // view code that calls this.
        return {};
    }
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < headers_.size() ? QVariant(headers_.at(section)) : QVariant();
    // Row headers count from 1: section 0 shows 1.
    return section + 1;
}

} // namespace quorrin::data
