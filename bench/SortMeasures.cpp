#include "SortMeasures.h"

#include "BareSqlite.h"
#include "BenchUi.h"
#include "Lazy.h"
#include "data/Recordset.h"
#include "data/RowScan.h"
#include "data/Source.h"
#include "kit/database/Database.h"
#include "kit/windowkit/DataGrid.h"
#include "kit/windowkit/RowSortJob.h"
#include "kit/windowkit/SortedRowsModel.h"

#include <QHeaderView>
#include <atomic>
#include <memory>

namespace quorrin::bench {

namespace {

constexpr int NameColumn = 1; // 员工姓名 of 员工评价

// Every evaluation, as 员工星级查询 or 查询工作评价 would show them: a snapshot in memory.
std::unique_ptr<data::Recordset> allEvaluations() {
    return app::OpenRecordset(QStringLiteral("员工评价"));
}

Checksum sortByName(const data::Recordset& evaluations) {
    const std::atomic<bool> never{false};
    const auto rows = app::sortedRows(data::RowScan(evaluations), NameColumn, Qt::AscendingOrder, never);
    return rows ? Checksum(rows->size()) + Checksum(rows->front()) : 0;
}

Checksum bareSortByName(const BenchDatabase& database) {
    const BareFile file(database);
    data::Statement select = file.prepare("SELECT rowid FROM 员工评价 ORDER BY 员工姓名");
    Checksum sum = 0;
    while (select.step())
        sum += Checksum(sqlite3_column_int64(select.handle(), 0));
    return sum;
}

// The longest stall of the UI thread from a header click on a grid of every evaluation until the
// grid shows them sorted.
double stallOfAHeaderClick(data::Recordset& evaluations) {
    app::DataGrid grid(QStringLiteral("评价"), nullptr);
    grid.resize(900, 600);
    grid.show();
    grid.bind(&evaluations);
    paintNow(grid);
    StallGauge gauge;
    const double stall = gauge.stallDuring([&grid] {
        grid.sortByColumn(NameColumn, Qt::AscendingOrder);
        waitUntil([&grid] { return !grid.rows().isSorting(); }, "the sort by name");
        paintNow(grid);
    });
    grid.bind(nullptr);
    return stall;
}

// As 员工星级查询 holds its result: a snapshot.
double stallSortingASnapshot() {
    return stallOfAHeaderClick(*allEvaluations());
}

// As 查询工作评价 holds its result: a cursor on the shared connection, whose rows the sort reads.
double stallSortingACursor() {
    data::Recordset cursor;
    app::openOnDbConn(cursor, data::Source::table(QStringLiteral("员工评价")), data::LockType::Optimistic);
    return stallOfAHeaderClick(cursor);
}

} // namespace

void addSortMeasures(Registry& registry, const BenchDatabase& database) {
    const Lazy<data::Recordset> evaluations(allEvaluations);
    registry.add(TimedComparison{"sort_evaluations_by_name",
                                 [evaluations] { return sortByName(*evaluations); },
                                 [&database] { return bareSortByName(database); }});
    registry.add(MillisecondFigure{"ui_stall_sort_ms", stallSortingASnapshot});
    registry.add(MillisecondFigure{"ui_stall_sort_cursor_ms", stallSortingACursor});
}

} // namespace quorrin::bench
