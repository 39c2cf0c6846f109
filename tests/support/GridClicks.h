#pragma once

// What the user does to a result grid: a click on a column header, and choosing a row by a
// double-click (as the window system delivers it: a click, then the double-click) or by Enter.

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

namespace quorrin::test {

enum class ChooseBy { DoubleClick, Enter };

inline void clickHeader(const QTableView& grid, int column) {
    QHeaderView* header = grid.horizontalHeader();
    const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

inline void chooseRow(QAbstractItemView& grid, int row, ChooseBy how) {
    const QModelIndex index = grid.model()->index(row, 0);
    grid.scrollTo(index);
    if (how == ChooseBy::Enter) {
        grid.setFocus();
        grid.setCurrentIndex(index);
        QTest::keyClick(&grid, Qt::Key_Return);
        return;
    }
    const QPoint centre = grid.visualRect(index).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, centre);
}

} // namespace quorrin::test
