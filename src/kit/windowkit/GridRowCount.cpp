/*
 * Keeps a label in step with the number of rows in a grid's sorted row model, rewriting the text
 * whenever that model resets, gains rows or loses rows.
 */
#include "kit/windowkit/GridRowCount.h"

#include "data/Recordset.h"
#include "kit/windowkit/DataGrid.h"
#include "kit/windowkit/SortedRowsModel.h"

namespace quorrin::app {

GridRowCount::GridRowCount(const DataGrid& grid, QWidget* parent) : QLabel(parent), grid_(grid) {
    setAccessibleDescription(QStringLiteral("列表记录条数")); // the name is the count it shows
    const SortedRowsModel& rows = grid.rows();
    connect(&rows, &QAbstractItemModel::modelReset, this, &GridRowCount::showCount);
    connect(&rows, &QAbstractItemModel::rowsInserted, this, &GridRowCount::showCount);
    connect(&rows, &QAbstractItemModel::rowsRemoved, this, &GridRowCount::showCount);
    showCount();
}

void GridRowCount::showCount() {
    // An open recordset without rows shows a count of 0; the text is empty when there is no
    // recordset or it is closed.
    const data::Recordset* result = grid_.recordset();
    setText(result && result->isOpen() ? QStringLiteral("共 %1 条记录").arg(grid_.rows().rowCount())
                                       : QString());
}

} // namespace quorrin::app
