#pragma once

#include "AppSession.h"
#include "BenchDatabase.h"
#include "Harness.h"

namespace quorrin::bench {

// Every window the menus open, from the menu command until it is painted on the big database
// (window_open_NAME), each against the same controls built by hand and filled by one bare SQLite read
// of what the window shows; and the resident memory with every window open at once over the payload
// of what they show: the process's whole resident set (rss_all_windows) and what it grew by over the
// process before any window was made (rss_all_windows_grown). Other measures' fixtures stay resident,
// so the memory is measured in a process of its own.
void addWindowOpenMeasures(Registry& registry, const BenchDatabase& database, AppSession& session);

} // namespace quorrin::bench
