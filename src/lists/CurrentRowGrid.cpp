/*
 * Ties the grid's selection to the recordset's position in both directions. A recordset move
 * reaches selectCurrentRow through moveComplete; a row picked by mouse or key goes from the input
 * handlers to currentChanged, then to makeCurrent and moveToRow. Two flags, each restored when its
 * scope ends, tell the directions apart, so a selection made to follow a move does not start
 * another move.
 */
#include "lists/CurrentRowGrid.h"

#include "data/DbError.h"
#include "data/Recordset.h"
#include "kit/windowkit/DataGuard.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <algorithm>
#include <cstdlib>

namespace quorrin::lists {

CurrentRowGrid::CurrentRowGrid(const QString& accessibleName, QWidget* parent)
    : DataGrid(accessibleName, parent, app::GridUse::CurrentRow) {
    // Tab leaves the grid for the next control rather than walking its cells.
    setTabKeyNavigation(false);
}

void CurrentRowGrid::bindCurrentRow(data::Recordset* recordset) {
    if (followed_ && followed_ != recordset)
        disconnect(followed_, nullptr, this, nullptr);
    // Connected only when the recordset is new to the grid; a second connection would run
    // selectCurrentRow twice for each move.
    if (recordset && followed_ != recordset)
        connect(recordset, &data::Recordset::moveComplete, this, &CurrentRowGrid::selectCurrentRow);
    followed_ = recordset;
    bind(recordset);
    selectCurrentRow();
}

void CurrentRowGrid::selectCurrentRow() {
    QScopedValueRollback following(followingMove_, true);
    const long row = followed_ ? followed_->currentIndex() : -1;
    if (row < 0 || row >= model()->rowCount()) {
        selectionModel()->clear();
        return;
    }
    // Stays in the column the user was in; without a current cell column() is -1, which becomes 0.
    const int column = std::max(currentIndex().column(), 0);
    setCurrentIndex(model()->index(int(row), column));
}

void CurrentRowGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    DataGrid::currentChanged(current, previous);
    // userInput_ is still set while makeCurrent's own moves select rows, so followingMove_ has to
    // be tested as well.
    if (userInput_ && !followingMove_ && current.isValid() && followed_ &&
        current.row() != followed_->currentIndex())
        makeCurrent(current.row());
}

void CurrentRowGrid::makeCurrent(long row) {
    // Leaving the row stores its pending change, which the table may refuse.
    if (!app::guardData([&] { moveToRow(*followed_, row); }))
        selectCurrentRow();
}

void CurrentRowGrid::mousePressEvent(QMouseEvent* event) {
    QScopedValueRollback input(userInput_, true);
    DataGrid::mousePressEvent(event);
}

void CurrentRowGrid::mouseMoveEvent(QMouseEvent* event) {
    QScopedValueRollback input(userInput_, true);
    DataGrid::mouseMoveEvent(event);
}

void CurrentRowGrid::keyPressEvent(QKeyEvent* event) {
    QScopedValueRollback input(userInput_, true);
    DataGrid::keyPressEvent(event);
}

void moveToRow(data::Recordset& recordset, long row) {
    long at = recordset.currentIndex();
    // Without a current row (a row being added) the first move stores the new row and so adds a row.
    if (at < 0 || row < std::labs(row - at)) {
        recordset.moveFirst();
        at = 0;
    }
    const long last = recordset.recordCount() - 1;
    // With 100 rows, current row 10 and target 95, the first row is no nearer (95 against 85), but
    // the last is (99 - 95 = 4), so moveLast and four movePrevious calls replace 85 moveNext
    // calls.
    if (last - row < std::labs(row - at)) {
        recordset.moveLast();
        at = last;
    }
    for (; at < row; ++at)
        recordset.moveNext();
    for (; at > row; --at)
        recordset.movePrevious();
}

} // namespace quorrin::lists
