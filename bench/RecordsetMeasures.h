#pragma once

#include "BenchDatabase.h"
#include "Harness.h"

namespace quorrin::bench {

// Opening and reading recordsets: the snapshot and the keyset cursor against bare SQLite doing the
// same reads, the snapshot's memory against the data's own size, and the snapshot against what a
// Qt developer would write with Qt SQL.
void addRecordsetMeasures(Registry& registry, const BenchDatabase& database);

} // namespace quorrin::bench
