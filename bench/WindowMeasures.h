#pragma once

#include "AppSession.h"
#include "BenchDatabase.h"
#include "Harness.h"

namespace quorrin::bench {

// The employee record window's grid refresh (a new snapshot, the rebinding and the repaint)
// against bare SQLite reading the same table.
void addWindowMeasures(Registry& registry, const BenchDatabase& database, AppSession& session);

} // namespace quorrin::bench
