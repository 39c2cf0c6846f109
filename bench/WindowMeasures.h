#pragma once

#include "AppSession.h"
#include "BenchDatabase.h"
#include "Harness.h"

#include <functional>

namespace quorrin::bench {

// What the user feels of the windows on the big database: the record window's timer tick after
// another connection's commit (the worker read, the swap, the repaint) and its memory over many ticks,
// the opening of windows from the menu until they are painted, start-up until the login window is
// painted (warm and cold), and the longest stall of the UI thread during a tick, an export, a backup
// and a big query. Each against bare SQLite doing the reading the window needs, and a plain window
// painted.
void addWindowMeasures(Registry& registry, const BenchDatabase& database, AppSession& session);

// The bare work that the record window's tick and the opening of 员工信息 and 查询工作评价 are held
// against on a database other than the bench file.
struct WindowBaselines {
    std::function<void()> commitElsewhere; // a row of 员工档案 changed and committed on another connection
    std::function<Checksum()> tick;        // the same commit, then the bare way of seeing it and reading
    std::function<Checksum()> snapshotOfEmployees;
    std::function<Checksum()> codesOfEvaluations;
};

// timer_tick_employees, window_open_FrmRecord and window_open_FrmQueryComment on the database that
// the session is on.
void addServerWindowMeasures(Registry& registry, AppSession& session, const WindowBaselines& baselines);

} // namespace quorrin::bench
