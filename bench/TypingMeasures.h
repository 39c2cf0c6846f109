#pragma once

#include "AppSession.h"
#include "BenchDatabase.h"
#include "Harness.h"

namespace quorrin::bench {

// Typing a code into the code box of 查询工作评价 on the big database, whose list holds the code of
// every evaluation: each key until the suggestions are painted, against a plain line edit over the same
// codes sorted once, whose suggestions are a binary-searched range in a popup list of rows of one
// height. And the longest stall of the UI thread while the code is typed.
void addTypingMeasures(Registry& registry, const BenchDatabase& database, AppSession& session);

} // namespace quorrin::bench
