#include "import/RefusedRows.h"

#include "import/ImportPlan.h"
#include "kit/export/ExportError.h"
#include "kit/export/XlsxSheetWriter.h"

#include <QFile>
#include <QTemporaryFile>

namespace quorrin::import {

using namespace Qt::StringLiterals;

namespace {

// A free name beside `path`, for the workbook while it is written.
QString stagedName(const QString& path) {
    QTemporaryFile reserved(path + u".XXXXXX"_s);
    if (!reserved.open())
        throw app::ExportError(u"无法在“%1”旁边写入文件：%2"_s.arg(path, reserved.errorString()));
    return reserved.fileName(); // removed when `reserved` goes, so that the writer can create it
}

} // namespace

void saveRefusedRows(const ImportPlan& plan, const QString& path) {
    // Written under a name of its own and moved into place when complete: a file the clerk chose to
    // replace is replaced only by a whole workbook.
    const QString staged = stagedName(path);
    {
        app::XlsxSheetWriter writer(staged);
        writer.writeHeader(plan.headers + QStringList{u"错误原因"_s});
        const int width = int(plan.headers.size()) + 1;
        for (const PlannedRow& row : plan.rows) {
            if (row.outcome != RowOutcome::Refused)
                continue;
            const bool written = writer.writeRow(width, [&row, width](int column) {
                if (column == width - 1)
                    return data::Value(row.reason);
                return data::Value(column < row.cells.size() ? row.cells.at(column) : QString());
            });
            if (!written)
                throw app::ExportError(
                    u"被拒绝的行超过一个工作表所能容纳的 %1 行，没有保存。"_s.arg(writer.dataRowsWritten()));
        }
        writer.close();
    }
    if ((QFile::exists(path) && !QFile::remove(path)) || !QFile::rename(staged, path)) {
        QFile::remove(staged);
        throw app::ExportError(u"无法写入文件“%1”，请选择其他位置。"_s.arg(path));
    }
}

} // namespace quorrin::import
