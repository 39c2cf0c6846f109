/*
 * Derives the Tab order from the layouts instead of from the order in which widgets were created.
 * A reader descends through layouts, tab pages and plain containers, collecting the controls that
 * accept Tab; the resulting list is then chained pair by pair. Grids are sorted first, by rows or
 * by columns within bands.
 */
#include "kit/services/TabOrder.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace quorrin::app {

namespace {

struct GridCell {
    QLayoutItem* item;
    int row;
    int column;
    int columnSpan;
};

class TabOrderReader {
public:
    explicit TabOrderReader(GridReading reading) : reading_(reading) {}

    void readWidget(QWidget& widget) {
        // The tab bar comes before the pages, and every page is read, not just the current one.
        if (auto* tabs = qobject_cast<QTabWidget*>(&widget)) {
            add(*tabs->tabBar());
            for (int page = 0; page < tabs->count(); ++page)
                readWidget(*tabs->widget(page));
            return;
        }
        // A widget without this flag is not listed itself, but its layout is still searched.
        if (widget.focusPolicy() & Qt::TabFocus) {
            add(widget);
            return; // a control: what lies inside it is its own
        }
        if (widget.layout())
            readLayout(*widget.layout());
    }

    void readLayout(QLayout& layout) {
        if (auto* grid = qobject_cast<QGridLayout*>(&layout)) {
            readGrid(*grid);
            return;
        }
        for (int index = 0; index < layout.count(); ++index)
            readItem(*layout.itemAt(index));
    }

    QList<QWidget*> order() const { return order_; }

private:
    void readItem(QLayoutItem& item) {
        // Spacers have neither widget nor layout and fall through.
        if (QWidget* widget = item.widget())
            readWidget(*widget);
        else if (QLayout* inner = item.layout())
            readLayout(*inner);
    }

    void readGrid(QGridLayout& grid) {
        std::vector<GridCell> cells;
        for (int index = 0; index < grid.count(); ++index) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid.getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            // The row span is dropped: a tall cell is placed by its top row.
            cells.push_back({grid.itemAt(index), row, column, columnSpan});
        }
        if (reading_ == GridReading::ByColumns) {
            // Rows with a field across columns divide the grid into bands, each read by its columns.
            std::vector<int> band(size_t(grid.rowCount()), 0);
            // A row with a spanning field gets a band to itself. With four rows and such a field
            // in row 1, the bands are 0, 1, 2, 2: row 0 is read alone, then row 1, then rows 2 and
            // 3 together, column by column. Two spanning rows in succession skip a number, which
            // does no harm as only the order counts.
            int current = 0;
            for (int row = 0; row < grid.rowCount(); ++row) {
                const bool across = std::any_of(cells.begin(), cells.end(), [row](const GridCell& cell) {
                    return cell.row == row && cell.columnSpan > 1;
                });
                if (across && row > 0)
                    ++current;
                band[size_t(row)] = current;
                if (across)
                    ++current;
            }
            // The band leads the key, so no column is followed past a spanning row; a stable sort
            // leaves cells with equal keys in the order they were added.
            std::stable_sort(cells.begin(), cells.end(), [&band](const GridCell& a, const GridCell& b) {
                return std::tuple(band[size_t(a.row)], a.column, a.row) <
                       std::tuple(band[size_t(b.row)], b.column, b.row);
            });
        } else {
            std::stable_sort(cells.begin(), cells.end(), [](const GridCell& a, const GridCell& b) {
                return std::pair(a.row, a.column) < std::pair(b.row, b.column);
            });
        }
        for (const GridCell& cell : cells)
            readItem(*cell.item);
    }

    void add(QWidget& widget) {
        // A widget met twice keeps its first place.
        if (!order_.contains(&widget))
            order_ << &widget;
    }

    GridReading reading_;
    QList<QWidget*> order_;
};

} // namespace

QList<QWidget*> tabOrderOf(const QWidget& window, GridReading reading) {
    TabOrderReader reader(reading);
    if (window.layout())
        reader.readLayout(*window.layout());
    return reader.order();
}

void setTabOrderFromLayout(QWidget& window, GridReading reading) {
    const QList<QWidget*> order = tabOrderOf(window, reading);
    // Each call links one neighbour to the next, so the pairs must go in list order; with fewer
    // than two controls nothing is linked.
    for (qsizetype index = 1; index < order.size(); ++index)
        QWidget::setTabOrder(order[index - 1], order[index]);
}

} // namespace quorrin::app
