#pragma once

#include "BenchDatabase.h"
#include "Harness.h"
#include "ImportMeasures.h"
#include "PostgresServer.h"

#include <QString>
#include <QTemporaryDir>

namespace quorrin::bench {

// The bench file's tables copied into a database of a PostgreSQL server of the bench's own, started in
// a temporary folder and removed at the end, with an application folder whose setting names it.
// Throws std::runtime_error.
class ServerBenchDatabase {
public:
    explicit ServerBenchDatabase(const BenchDatabase& file);

    QString conninfo() const { return server_.conninfo(QStringLiteral("bench")); }
    QString connectionString() const;
    QString applicationFolder() const { return folder_.path(); }
    // A second database of the server with the five tables, to import into.
    ImportServer importTarget() const;
    double secondsToCopy() const { return secondsToCopy_; }

private:
    test::PostgresServer server_;
    QTemporaryDir folder_;
    double secondsToCopy_ = 0;
};

// The opens, the queries, the code list and the department view on the server against the same
// work through bare libpq.
void addServerMeasures(Registry& registry, const ServerBenchDatabase& database);

} // namespace quorrin::bench
