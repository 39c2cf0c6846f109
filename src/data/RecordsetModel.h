#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace quorrin::data {

class Recordset;

// A grid's view of a recordset: one row per record, one column per field, headed by the field
// names. Reads the recordset's storage in place and serves the display role only. Follows the
// recordset's own writes and requeries; does not own it.
class RecordsetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordsetModel(QObject* parent = nullptr);

    void setRecordset(Recordset* recordset); // nullptr unbinds
    Recordset* recordset() const { return recordset_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void resetFromRecordset();
    void readShape();

    QPointer<Recordset> recordset_;
    int rows_ = 0;
    int columns_ = 0;
    QStringList headers_;
};

} // namespace quorrin::data
