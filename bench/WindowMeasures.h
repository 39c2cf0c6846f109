#pragma once

#include "AppSession.h"
#include "BenchDatabase.h"
#include "Harness.h"

namespace quorrin::bench {

// What the user feels of the windows on the big database: the record window's timer tick after
// another connection's commit (the worker read, the swap, the repaint) and its memory over many ticks,
// the opening of windows from the menu until they are painted, start-up until the login window is
// painted (warm and cold), and the longest stall of the UI thread during a tick, an export, a backup
// and a big query. Each against bare SQLite doing the reading the window needs, and a plain window
// painted.
void addWindowMeasures(Registry& registry, const BenchDatabase& database, AppSession& session);

} // namespace quorrin::bench
