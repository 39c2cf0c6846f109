/*
 * Lets a test run the same SQL on either engine. With a file, the work is handed to the owned
 * TestDatabase; with a server, exec and rows each open a libpq connection to the named database,
 * run the SQL and close it again. file_ is set for the file engine alone, so its being null is
 * what sends a call to the server. The server's database is created in the constructor and dropped
 * in the destructor.
 */
#include "EngineDatabase.h"

#include "PostgresServer.h"
#include "data/ConnectionString.h"

#include <libpq-fe.h>
#include <stdexcept>
#include <string>

namespace quorrin::test {

namespace {
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Result run(const QString& conninfo, const QString& sql) {
    // The connection closes when the function returns, so session state such as a temporary table
    // does not last from one call to the next. The result is held on the client's side and stays
    // readable.
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(conninfo.toUtf8().constData()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect to the test server: ") +
                                 PQerrorMessage(conn.get()));
    Result result(PQexec(conn.get(), sql.toUtf8().constData()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("test SQL failed: " + std::string(PQresultErrorMessage(result.get())));
    return result;
}
} // namespace

void PrintTo(Engine engine, std::ostream* out) {
    *out << (engine == Engine::File ? "File" : "Server");
}

bool EngineDatabase::isAvailable(Engine engine) {
    return engine == Engine::File || PostgresServer::isAvailable();
}

EngineDatabase::EngineDatabase(Engine engine) : engine_(engine) {
    if (engine_ == Engine::File) {
        file_ = std::make_unique<TestDatabase>();
        return;
    }
    // Counts over the whole test program, so the databases made here on the shared server get
    // distinct names: engine_1, engine_2 and so on.
    static int next = 0;
    database_ = QStringLiteral("engine_%1").arg(++next);
    PostgresServer::shared().createDatabase(database_);
}

EngineDatabase::~EngineDatabase() {
    if (engine_ == Engine::Server) {
        try {
            PostgresServer::shared().dropDatabase(database_);
        } catch (const std::exception&) {
            // The server goes at the end of the test program anyway, with every database on it.
        }
    }
}

QString EngineDatabase::connectionString() const {
    return file_ ? file_->connectionString()
                 : data::ConnectionString::forServer(PostgresServer::shared().conninfo(database_));
}

void EngineDatabase::exec(const QString& sql) const {
    if (file_)
        file_->exec(sql);
    else
        run(PostgresServer::shared().conninfo(database_), sql);
}

std::vector<QStringList> EngineDatabase::rows(const QString& sql) const {
    if (file_)
        return file_->rows(sql);
    const Result result = run(PostgresServer::shared().conninfo(database_), sql);
    std::vector<QStringList> rows;
    for (int i = 0; i < PQntuples(result.get()); ++i) {
        QStringList row;
        for (int j = 0; j < PQnfields(result.get()); ++j)
            row << (PQgetisnull(result.get(), i, j) ? QStringLiteral("NULL")
                                                    : QString::fromUtf8(PQgetvalue(result.get(), i, j)));
        rows.push_back(row);
    }
    return rows;
}

QString EngineDatabase::scalar(const QString& sql) const {
    const auto result = rows(sql);
    // No rows gives a null QString, while an SQL null on the server gives the text NULL.
    return result.empty() || result.front().isEmpty() ? QString() : result.front().front();
}

} // namespace quorrin::test
