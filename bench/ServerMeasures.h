#pragma once

#include "BenchDatabase.h"
#include "Harness.h"
#include "PostgresServer.h"

#include <QString>

namespace quorrin::bench {

// The bench file's 员工档案 and 员工评价 copied into a database of a PostgreSQL server of the bench's
// own, started in a temporary folder and removed at the end. Throws std::runtime_error.
class ServerBenchDatabase {
public:
    explicit ServerBenchDatabase(const BenchDatabase& file);

    QString conninfo() const { return server_.conninfo(QStringLiteral("bench")); }
    QString connectionString() const;
    double secondsToCopy() const { return secondsToCopy_; }

private:
    test::PostgresServer server_;
    double secondsToCopy_ = 0;
};

// The snapshot and keyset opens on the server against the same reads through bare libpq.
void addServerMeasures(Registry& registry, const ServerBenchDatabase& database);

} // namespace quorrin::bench
