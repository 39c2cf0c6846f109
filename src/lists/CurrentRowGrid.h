#pragma once

#include "kit/windowkit/DataGrid.h"

#include <QPointer>

namespace quorrin::data {
class Recordset;
} // namespace quorrin::data

namespace quorrin::lists {

// A data grid that keeps its selected row and its recordset's current row together: every move of the
// recordset selects the current row in the grid, and a row the user picks in the grid, with the mouse
// or the keys, becomes the recordset's current row. Changes of the grid's own making (rows inserted,
// removed or reloaded) move nothing.
class CurrentRowGrid : public app::DataGrid {
    Q_OBJECT
public:
    CurrentRowGrid(const QString& accessibleName, QWidget* parent);

    // Binds the grid to `recordset` and follows its current row from now on.
    void bindCurrentRow(data::Recordset* recordset);
    void selectCurrentRow();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void makeCurrent(long row);

    QPointer<data::Recordset> followed_;
    bool userInput_ = false;     // inside the user's mouse or key input
    bool followingMove_ = false; // selecting the row of a recordset move
};

// Makes `row` (0-based) the current row by moves from the nearest of the first, the current and the
// last row; every move reports itself as moves do.
void moveToRow(data::Recordset& recordset, long row);

} // namespace quorrin::lists
