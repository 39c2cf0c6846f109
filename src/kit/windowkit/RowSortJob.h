#pragma once

#include "data/DbError.h"
#include "data/RowScan.h"

#include <QFuture>
#include <Qt>
#include <atomic>
#include <optional>
#include <vector>

namespace quorrin::app {

// The rows of a scan in the order of one column's values, as row numbers of the scan. Each value is
// read once into a compact key, and the keys are compared directly: empty values first, then numbers
// by size, dates by time and texts in Chinese (pinyin) order with digits read as numbers. Rows with
// equal values keep their order, in either direction. Returns nothing once `cancelled` is set.
// Throws DbError.
std::optional<std::vector<int>> sortedRows(const data::RowScan& scan, int column, Qt::SortOrder order,
                                           const std::atomic<bool>& cancelled);

// Sorts the rows of a scan on a worker thread, so that a million rows never hold up the window. The
// recordset's owner leaves its rows unchanged until the job has ended (see RowScan).
class RowSortJob {
public:
    RowSortJob(data::RowScan scan, int column, Qt::SortOrder order);
    ~RowSortJob(); // cancels and waits for the worker
    RowSortJob(const RowSortJob&) = delete;
    RowSortJob& operator=(const RowSortJob&) = delete;

    void start();
    void cancel() { cancelled_ = true; }
    QFuture<void> future() const { return future_; }

    // After the end: the order found (none when cancelled or failed) and what failed, if anything.
    std::optional<std::vector<int>> takeOrder() { return std::move(order_); }
    const std::optional<data::DbError>& failure() const { return failure_; }

private:
    data::RowScan scan_;
    int column_;
    Qt::SortOrder direction_;
    std::atomic<bool> cancelled_{false};
    QFuture<void> future_;
    std::optional<std::vector<int>> order_;
    std::optional<data::DbError> failure_;
};

} // namespace quorrin::app
