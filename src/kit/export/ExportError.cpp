/*
 * Builds the export errors, keeping the description as a QString and handing the standard
 * exception base a UTF-8 copy.
 */
#include "kit/export/ExportError.h"

namespace quorrin::app {

ExportError::ExportError(const QString& description)
    : std::runtime_error(description.toStdString()), description_(description) {}

SheetFullError::SheetFullError(std::int64_t dataRowsWritten)
    : ExportError(
          QStringLiteral("工作表已满：只导出了前 %1 行数据，其余记录没有导出。").arg(dataRowsWritten)),
      dataRowsWritten_(dataRowsWritten) {}

} // namespace quorrin::app
