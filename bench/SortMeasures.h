#pragma once

#include "BenchDatabase.h"
#include "Harness.h"

namespace quorrin::bench {

// Sorting a result grid by a header click: the sort of every evaluation by name against bare SQLite
// ordering the same column, and the longest stall of the UI thread while a grid of them sorts. The
// application folder must be the bench's.
void addSortMeasures(Registry& registry, const BenchDatabase& database);

} // namespace quorrin::bench
