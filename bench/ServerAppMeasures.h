#pragma once

#include "AppSession.h"
#include "Harness.h"
#include "ServerMeasures.h"

namespace quorrin::bench {

// What the user feels of the program on the server: the exports, the record window's tick, the
// opening of 员工信息 and 查询工作评价 and 数据库备份, each against bare libpq (with bare libxlsxwriter,
// pg_dump and pg_restore where the program uses them) doing the same work.
void addServerAppMeasures(Registry& registry, const ServerBenchDatabase& database, AppSession& session);

} // namespace quorrin::bench
