#pragma once

#include "AppSession.h"
#include "BenchDatabase.h"
#include "Harness.h"

namespace quorrin::bench {

// The export of the employee table to a workbook against libxlsxwriter writing the same cells,
// already in memory, in the same constant-memory mode.
void addExportMeasures(Registry& registry, const BenchDatabase& database, AppSession& session);

} // namespace quorrin::bench
