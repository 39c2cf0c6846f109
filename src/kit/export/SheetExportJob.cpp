/*
 * Runs a row scan into a sheet writer on a thread of Qt's pool. Atomics carry the progress out and
 * the cancel in; the full-sheet mark and the failure are plain members, to be read only once the
 * future has finished.
 */
#include "kit/export/SheetExportJob.h"

#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace quorrin::app {

SheetExportJob::SheetExportJob(data::RowScan scan, XlsxSheetWriter& writer)
    : scan_(std::move(scan)), writer_(writer) {}

SheetExportJob::~SheetExportJob() {
    // The worker uses this object's members, so they must outlive it; cancelling first shortens
    // the wait.
    cancel();
    future_.waitForFinished();
}

void SheetExportJob::start() {
    future_ = QtConcurrent::run([this] { run(); });
}

void SheetExportJob::run() {
    try {
        const int columns = scan_.columnCount();
        scan_.run([&](long row, const data::RowScan::CellAt& cells) {
            if (cancelled_)
                return false;
            if (!writer_.writeRow(columns, cells)) {
                sheetFullAt_ = writer_.dataRowsWritten();
                return false;
            }
            rowsDone_ = row + 1;
            return true;
        });
        // A full sheet also comes here and is completed with the rows that fit; a cancelled one is
        // not closed.
        if (!cancelled_)
            writer_.close();
    } catch (const ExportError& error) {
        failure_ = error;
    } catch (const data::DbError& error) {
        failure_ = error;
    }
}

} // namespace quorrin::app
