#pragma once

#include "BenchDatabase.h"
#include "Harness.h"

namespace quorrin::bench {

// The department view of 评价分析 for one year (its three figures, from the extract of the department's
// evaluations) against the bare aggregate query of that year's star levels per month.
void addAnalysisMeasures(Registry& registry, const BenchDatabase& database);

class AppSession;
// The window 评价分析 closed, and gone, while it computes a department's year: how long the UI thread
// is held.
void addAnalysisWindowMeasures(Registry& registry, const BenchDatabase& database, AppSession& session);

} // namespace quorrin::bench
