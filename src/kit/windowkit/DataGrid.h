#pragma once

#include <QTableView>

namespace quorrin::data {
class Recordset;
class RecordsetModel;
} // namespace quorrin::data

namespace quorrin::app {

// A read-only grid over a recordset: one row per record, headed by the field names. Binding another
// recordset keeps the scroll position and the current cell where those rows still exist. Columns
// are sized once per binding from the header and the first rows, never by measuring every row.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    DataGrid(const QString& accessibleName, QWidget* parent);

    void bind(data::Recordset* recordset); // nullptr empties the grid
    data::Recordset* recordset() const;

private:
    void sizeColumns();

    data::RecordsetModel* model_;
    bool columnsSized_ = false;
};

} // namespace quorrin::app
