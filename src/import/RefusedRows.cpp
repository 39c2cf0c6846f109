#include "import/RefusedRows.h"

#include "XlsxSheetWriter.h"
#include "import/ImportPlan.h"

namespace quorrin::import {

void saveRefusedRows(const ImportPlan& plan, const QString& path) {
    app::XlsxSheetWriter writer(path);
    writer.writeHeader(plan.headers + QStringList{QStringLiteral("错误原因")});
    const int width = int(plan.headers.size()) + 1;
    for (const PlannedRow& row : plan.rows) {
        if (row.outcome != RowOutcome::Refused)
            continue;
        writer.writeRow(width, [&row, width](int column) {
            if (column == width - 1)
                return data::Value(row.reason);
            return data::Value(column < row.cells.size() ? row.cells.at(column) : QString());
        });
    }
    writer.close();
}

} // namespace quorrin::import
