#pragma once

#include "AppSession.h"
#include "BenchDatabase.h"
#include "Harness.h"

namespace quorrin::bench {

// 数据库备份 of the big database as the user runs it from the menu, against SQLite's online backup
// API copying the same file into the same folder by hand (backup_big).
void addBackupMeasures(Registry& registry, const BenchDatabase& database, AppSession& session);

} // namespace quorrin::bench
