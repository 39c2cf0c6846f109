#pragma once

#include "data/DbError.h"
#include "data/RowScan.h"
#include "kit/export/ExportError.h"
#include "kit/export/XlsxSheetWriter.h"

#include <QFuture>
#include <atomic>
#include <cstdint>
#include <optional>
#include <variant>

namespace quorrin::app {

// Writes every row of a scan into a sheet writer, then completes the workbook, on a worker thread:
// the thread that starts it stays free to repaint and to take a cancel. The writer and the scan are
// the job's alone until it has ended.
class SheetExportJob {
public:
    SheetExportJob(data::RowScan scan, XlsxSheetWriter& writer);
    ~SheetExportJob(); // waits for the worker
    SheetExportJob(const SheetExportJob&) = delete;
    SheetExportJob& operator=(const SheetExportJob&) = delete;

    void start();
    bool isFinished() const { return future_.isFinished(); }
    // Also ends the work: the row being written is the last.
    void cancel() { cancelled_ = true; }
    bool wasCancelled() const { return cancelled_; }
    long rowsDone() const { return rowsDone_; }
    QFuture<void> future() const { return future_; }

    // After the end: the data rows that fit when the sheet was full, and what failed, if anything.
    std::optional<std::int64_t> sheetFullAt() const { return sheetFullAt_; }
    const std::variant<std::monostate, ExportError, data::DbError>& failure() const { return failure_; }

private:
    void run();

    data::RowScan scan_;
    XlsxSheetWriter& writer_;
    QFuture<void> future_;
    std::atomic<bool> cancelled_{false};
    std::atomic<long> rowsDone_{0};
    std::optional<std::int64_t> sheetFullAt_;
    std::variant<std::monostate, ExportError, data::DbError> failure_;
};

} // namespace quorrin::app
