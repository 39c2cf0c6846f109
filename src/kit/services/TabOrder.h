#pragma once

#include <QList>

class QLayout;
class QWidget;

namespace quorrin::app {

// How a grid of captioned fields reads.
enum class GridReading {
    // Column by column: the left column top to bottom, then the next. A row with a field across
    // several columns is read on its own, where it stands, and the columns go on below it.
    ByColumns,
    // Row by row, left to right.
    ByRows,
};

// The controls of `window` that Tab reaches, in the order its layout reads: the items of a box layout
// in their order, a grid as `reading` says, a tab widget's tab bar and then each of its pages, and
// inside a plain container (a frame, a button row, a group of options) its own layout. Controls that
// take no focus are left out; hidden pages and disabled fields stay in, as Tab skips them itself.
QList<QWidget*> tabOrderOf(const QWidget& window, GridReading reading);

// Sets the window's chain of Tab to that order, so that Tab follows the fields as they stand on each
// page and then the buttons below them, whatever order the controls were made in.
void setTabOrderFromLayout(QWidget& window, GridReading reading = GridReading::ByColumns);

} // namespace quorrin::app
