#pragma once

#include "CellVisits.h"

#include <QString>
#include <libpq-fe.h>
#include <memory>
#include <string>
#include <vector>

namespace quorrin::bench {

// The baselines' own libpq connection, as a programmer would open it by hand, without our
// connection's checks, settings and error mapping. Throws std::runtime_error.
class BareServer {
public:
    explicit BareServer(const QString& conninfo);
    PGconn* get() const { return conn_.get(); }

    struct Clear {
        void operator()(PGresult* result) const { PQclear(result); }
    };
    using Result = std::unique_ptr<PGresult, Clear>;

    Result exec(const char* sql) const { return checked(PQexec(conn_.get(), sql)); }
    Result exec(const std::string& sql) const { return exec(sql.c_str()); }
    // One statement with text parameters, text results.
    Result exec(const std::string& sql, const std::vector<std::string>& parameters) const;
    Result checked(PGresult* raw) const;

    // The table's fields but its row identity, quoted and joined by commas, in the table's order.
    std::string fieldsOf(const char* table) const;

private:
    struct Finish {
        void operator()(PGconn* conn) const { PQfinish(conn); }
    };
    std::unique_ptr<PGconn, Finish> conn_;
};

// Every cell of every row read as text, summed as our cells are: size and first byte.
Checksum touchEveryCell(const PGresult* result);

// The cells of a result kept as a programmer would keep them: every text end to end in one string,
// with an end offset per cell.
Checksum keepEveryCell(const PGresult* result);

} // namespace quorrin::bench
