#pragma once

#include <QString>

namespace quorrin::import {

struct ImportPlan;

// Saves the refused rows of `plan` as the first sheet of a new workbook at `path`: the file's header
// and the rows as the file held them, every cell as text (so codes keep their leading zeros), with a
// last column "错误原因". The clerk corrects them and imports the workbook again; the reason column is
// then shown as unmatched and ignored. A file of that name is replaced, once the new workbook is
// complete. Throws app::ExportError.
void saveRefusedRows(const ImportPlan& plan, const QString& path);

} // namespace quorrin::import
