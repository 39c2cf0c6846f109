#pragma once

#include "AppSession.h"
#include "BenchDatabase.h"
#include "CellsInMemory.h"
#include "Harness.h"

#include <functional>

namespace quorrin::bench {

// The export of the employee table to a workbook against libxlsxwriter writing the same cells,
// already in memory, in the same constant-memory mode.
void addExportMeasures(Registry& registry, const BenchDatabase& database, AppSession& session);
// The same on the database the session is on, the baseline's cells of a whole table read by cellsOf.
void addExportMeasures(Registry& registry, AppSession& session,
                       const std::function<CellsInMemory(const char* table)>& cellsOf);

} // namespace quorrin::bench
