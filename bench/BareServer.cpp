/*
 * Runs statements for the baselines straight on a libpq connection and reads their results in two
 * ways. The exec overloads pass their raw result through checked, which takes ownership and turns
 * a refused statement into an exception. touchEveryCell only reads the cells, while keepEveryCell
 * also copies them into storage of its own.
 */
#include "BareServer.h"

#include <cstdint>
#include <stdexcept>

namespace quorrin::bench {

BareServer::BareServer(const QString& conninfo) : conn_(PQconnectdb(conninfo.toUtf8().constData())) {
    // The handle is already owned here, so the throw still finishes it, after its error text has
    // been copied.
    if (PQstatus(conn_.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect to the bench server: ") +
                                 PQerrorMessage(conn_.get()));
}

BareServer::Result BareServer::exec(const std::string& sql,
                                    const std::vector<std::string>& parameters) const {
    // The pointers borrow from parameters, which outlives the call.
    std::vector<const char*> values;
    for (const std::string& parameter : parameters)
        values.push_back(parameter.c_str());
    return checked(PQexecParams(conn_.get(), sql.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                                nullptr, 0));
}

BareServer::Result BareServer::checked(PGresult* raw) const {
    // Owned before the status is tested, so a refused result is cleared too. A null result reads
    // as PGRES_FATAL_ERROR and ends in the same throw.
    Result result(raw);
    const ExecStatusType status = PQresultStatus(raw);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN)
        throw std::runtime_error(std::string("the bench server refused a statement: ") +
                                 PQerrorMessage(conn_.get()));
    return result;
}

std::string BareServer::fieldsOf(const char* table) const {
    // attnum > 0 leaves out system columns, and dropped columns keep a row in pg_attribute, so
    // they are filtered as well. An unknown table fails in the regclass cast.
    const Result fields =
        exec(std::string("SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) FROM "
                         "pg_attribute WHERE attrelid = '") +
             table + "'::regclass AND attnum > 0 AND NOT attisdropped AND attname <> 'rowid'");
    return PQgetvalue(fields.get(), 0, 0);
}

Checksum touchEveryCell(const PGresult* result) {
    Checksum sum = 0;
    const int rows = PQntuples(result);
    const int columns = PQnfields(result);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            sum += touch(PQgetvalue(result, row, column), std::size_t(PQgetlength(result, row, column)));
    return sum;
}

Checksum keepEveryCell(const PGresult* result) {
    // The cells "ab", "" and "c" give the text "abc" and the ends 2, 2, 3, so the sum is 3 + 3 =
    // 6.
    std::string texts;
    std::vector<std::uint32_t> ends;
    const int rows = PQntuples(result);
    const int columns = PQnfields(result);
    ends.reserve(std::size_t(rows) * std::size_t(columns));
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            texts.append(PQgetvalue(result, row, column), std::size_t(PQgetlength(result, row, column)));
            ends.push_back(std::uint32_t(texts.size()));
        }
    return texts.size() + ends.size();
}

} // namespace quorrin::bench
