#pragma once

#include "BenchDatabase.h"
#include "Harness.h"

namespace quorrin::bench {

// The import of the employee table from a workbook, each run into a new empty database file, against
// bare prepared statements inserting the same values in one transaction: "import_write_employees"
// times the one transaction that writes the planned rows, "import_file_employees" the whole import
// (reading the workbook, the dry run and the writing).
void addImportMeasures(Registry& registry, const BenchDatabase& database);

} // namespace quorrin::bench
