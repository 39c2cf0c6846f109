#pragma once

#include "BenchDatabase.h"
#include "Harness.h"

#include <QString>
#include <functional>

namespace quorrin::bench {

// The import of the employee table from a workbook, each run into a new empty database file, against
// bare prepared statements inserting the same values in one transaction: "import_write_employees"
// times the one transaction that writes the planned rows, "import_file_employees" the whole import
// (reading the workbook, the dry run and the writing).
void addImportMeasures(Registry& registry, const BenchDatabase& database);

// A database of a server to import into: its connection string for our code, its libpq conninfo for
// the baseline's, and how its 员工档案 is emptied before each run.
struct ImportServer {
    QString connectionString;
    QString conninfo;
    std::function<void()> empty;
};

// "import_write_employees" into the server's empty table, against the same INSERTs sent by hand.
void addServerImportMeasures(Registry& registry, const BenchDatabase& database, const ImportServer& target);

} // namespace quorrin::bench
