#pragma once

// What the query-window tests share: the workbooks that "打印" writes, read back by an independent
// reader, and what a result grid shows.

#include "kit/export/SpreadsheetLauncher.h"

#include <QStringList>
#include <memory>
#include <vector>

class QAbstractItemView;

namespace quorrin::test {

// Rows of cell texts, the header first where there is one.
using Sheet = std::vector<QStringList>;

// For as long as it lives, the workbooks that the export opens are recorded instead of shown, and
// removed at the end.
class WorkbookRecorder {
public:
    WorkbookRecorder();
    ~WorkbookRecorder();
    WorkbookRecorder(const WorkbookRecorder&) = delete;
    WorkbookRecorder& operator=(const WorkbookRecorder&) = delete;

    const QStringList& opened() const { return opened_; }
    // The first sheet of the last workbook opened, as openpyxl reads it: each cell's text, an empty
    // cell as "". Empty when none was opened or it cannot be read (the reason is logged).
    Sheet lastSheet() const;

private:
    class Launcher;

    QStringList opened_;
    std::unique_ptr<app::SpreadsheetLauncher> previous_;
};

// What the grid shows: its header, then its rows, each cell as displayed.
Sheet shownSheet(const QAbstractItemView& grid);
// What an export of the grid's rows holds: the same, with each date shown without a time of day
// written with the time 00:00:00.
Sheet exportedFormOf(const QAbstractItemView& grid);
// The cells of one column of the grid, by its header.
QStringList shownColumn(const QAbstractItemView& grid, const QString& header);

} // namespace quorrin::test
