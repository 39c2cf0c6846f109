#include "kit/export/ExportToExcel.h"

#include "data/Error.h"
#include "data/Recordset.h"
#include "data/RowScan.h"
#include "kit/export/ExportError.h"
#include "kit/export/PrivateTempFolder.h"
#include "kit/export/SheetExportJob.h"
#include "kit/export/SpreadsheetLauncher.h"
#include "kit/export/XlsxSheetWriter.h"
#include "kit/services/BackgroundWait.h"
#include "kit/services/MessageBox.h"
#include "kit/services/StatusNote.h"

#include <QApplication>
#include <QProgressDialog>
#include <memory>
#include <optional>

namespace quorrin::app {

namespace {

constexpr long RowsWithoutProgress = 20'000;

void report(const QString& text) {
    showMessage(text, applicationTitle(), MessageIcon::None);
}

std::unique_ptr<QProgressDialog> progressFor(long rows) {
    if (rows < RowsWithoutProgress)
        return nullptr;
    auto dialog =
        std::make_unique<QProgressDialog>(QStringLiteral("正在导出到电子表格……"), QStringLiteral("取消"), 0,
                                          int(rows), QApplication::activeWindow());
    dialog->setWindowTitle(applicationTitle());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(300);
    // All rows written is not the end: completing a big workbook takes seconds more. Reset at its
    // maximum, the dialog would go and come back at every poll until then, without its 取消.
    dialog->setAutoReset(false);
    return dialog;
}

void standAfterLastRecord(data::Recordset& recordset) {
    recordset.moveLast();
    recordset.moveNext();
}

} // namespace

void ExportToExcel(data::Recordset* recordset) {
    if (!recordset || !recordset->isOpen())
        return;
    try {
        const long rows = recordset->recordCount();
        if (rows == 0)
            return;
        showStatusNote(QString()); // the note of an earlier export names another workbook
        recordset->moveFirst();
        const int columns = recordset->fieldCount();
        QStringList names;
        for (int column = 0; column < columns; ++column)
            names << recordset->fieldName(column);

        const PrivateTempFolder folder;
        XlsxSheetWriter writer(folder.newWorkbookPath());
        writer.writeHeader(names);
        std::unique_ptr<QProgressDialog> progress = progressFor(rows);
        SheetExportJob job(data::RowScan(*recordset), writer);
        job.start();
        waitKeepingWindowsPainted(job.future(), progress.get(), [&] {
            if (!progress)
                return;
            progress->setValue(int(job.rowsDone()));
            if (progress->wasCanceled())
                job.cancel();
        });
        standAfterLastRecord(*recordset);
        if (progress && progress->wasCanceled())
            job.cancel(); // pressed after the last poll
        if (job.wasCancelled()) {
            // 取消 stays offered while the workbook is completed: a cancel then leaves no file either,
            // and the user who called the export off hears of no failure of it.
            writer.discard();
            return;
        }
        if (const auto* failure = std::get_if<ExportError>(&job.failure()))
            throw *failure;
        if (const auto* failure = std::get_if<data::DbError>(&job.failure()))
            throw *failure;
        progress.reset();
        // Whether or not the spreadsheet comes up, the user can find the workbook by this note.
        showStatusNote(exportedTo(writer.filePath()));
        spreadsheetLauncher().open(writer.filePath());
        if (const std::optional<std::int64_t> sheetFullAt = job.sheetFullAt())
            report(QStringLiteral("一个工作表最多容纳 %1 行数据：已导出前 %1 行，其余 %2 行未导出。")
                       .arg(*sheetFullAt)
                       .arg(rows - *sheetFullAt));
        if (writer.truncatedCells() > 0)
            report(QStringLiteral("有 %1 个单元格的文字超过 %2 个字符，超出的部分未导出。")
                       .arg(writer.truncatedCells())
                       .arg(XlsxSheetWriter::CellTextLimit));
    } catch (const Error& error) { // a failed export step or read of the recordset
        report(error.description());
    }
}

void removeWorkbooksOfEarlierDays() {
    try {
        PrivateTempFolder().removeWorkbooksOfEarlierDays(QDate::currentDate());
    } catch (const ExportError&) {
    }
}

} // namespace quorrin::app
