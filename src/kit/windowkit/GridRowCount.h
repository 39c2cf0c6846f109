#pragma once

#include <QLabel>

namespace quorrin::app {

class DataGrid;

// "共 N 条记录": how many rows a grid shows, kept in step with each new result, requery and change of
// its rows; empty while the grid has no result.
class GridRowCount final : public QLabel {
    Q_OBJECT
public:
    GridRowCount(const DataGrid& grid, QWidget* parent);

private:
    void showCount();

    const DataGrid& grid_;
};

} // namespace quorrin::app
