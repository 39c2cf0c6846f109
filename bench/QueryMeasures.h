#pragma once

#include "BenchDatabase.h"
#include "Harness.h"

namespace quorrin::bench {

// The queries of the query windows, through OpenRecordset with every field of every row read,
// against bare SQLite running the same condition. The application folder must be the bench's.
void addQueryMeasures(Registry& registry, const BenchDatabase& database);

} // namespace quorrin::bench
