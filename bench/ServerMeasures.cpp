#include "ServerMeasures.h"

#include "BareSqlite.h"
#include "CellVisits.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Recordset.h"

#include <QElapsedTimer>
#include <libpq-fe.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorrin::bench {

namespace {

// The baselines' own libpq connection, as a programmer would open it by hand.
class BareServer {
public:
    explicit BareServer(const QString& conninfo) : conn_(PQconnectdb(conninfo.toUtf8().constData())) {
        if (PQstatus(conn_.get()) != CONNECTION_OK)
            throw std::runtime_error(std::string("cannot connect to the bench server: ") +
                                     PQerrorMessage(conn_.get()));
    }
    PGconn* get() const { return conn_.get(); }

    struct Clear {
        void operator()(PGresult* result) const { PQclear(result); }
    };
    using Result = std::unique_ptr<PGresult, Clear>;

    Result exec(const char* sql) const { return checked(PQexec(conn_.get(), sql)); }
    Result checked(PGresult* raw) const {
        Result result(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN)
            throw std::runtime_error(std::string("the bench server refused a statement: ") +
                                     PQerrorMessage(conn_.get()));
        return result;
    }

private:
    struct Finish {
        void operator()(PGconn* conn) const { PQfinish(conn); }
    };
    std::unique_ptr<PGconn, Finish> conn_;
};

// A value in COPY's text form: \N for null, the separators escaped.
void appendCopyValue(QByteArray& line, sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
        line += "\\N";
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    for (int i = 0; i < size; ++i) {
        switch (text[i]) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += text[i];
        }
    }
}

void copyTable(const BareFile& file, const BareServer& server, const char* table, const char* columns) {
    data::Statement select = file.prepare((std::string("SELECT ") + columns + " FROM " + table).c_str());
    server.exec((std::string("COPY ") + table + " (" + columns + ") FROM STDIN").c_str());
    QByteArray block;
    const auto send = [&] {
        if (PQputCopyData(server.get(), block.constData(), int(block.size())) != 1)
            throw std::runtime_error(std::string("copy to the bench server failed: ") +
                                     PQerrorMessage(server.get()));
        block.clear();
    };
    const int count = select.columnCount();
    while (select.step()) {
        for (int column = 0; column < count; ++column) {
            if (column)
                block += '\t';
            appendCopyValue(block, select.handle(), column);
        }
        block += '\n';
        if (block.size() > 1 << 20)
            send();
    }
    send();
    if (PQputCopyEnd(server.get(), nullptr) != 1)
        throw std::runtime_error("copy to the bench server failed");
    server.checked(PQgetResult(server.get()));
}

QByteArray columnList(const BareFile& file, const char* table) {
    data::Statement info =
        file.prepare((std::string("SELECT name FROM pragma_table_info('") + table + "')").c_str());
    QByteArray list;
    while (info.step())
        list += (list.isEmpty() ? "" : ", ") + info.columnText(0).toUtf8();
    return list;
}

std::unique_ptr<data::Recordset> openOnServer(const ServerBenchDatabase& database, const QString& table,
                                              data::CursorLocation location, data::CursorType type) {
    auto connection = std::make_shared<data::Connection>(database.connectionString());
    connection->open();
    auto recordset = std::make_unique<data::Recordset>();
    recordset->setCursorLocation(location);
    recordset->open(data::Source::table(table), connection, type, data::LockType::Optimistic);
    return recordset;
}

Checksum snapshotOfEmployees(const ServerBenchDatabase& database) {
    return visitEveryCell(*openOnServer(database, QStringLiteral("员工档案"), data::CursorLocation::Client,
                                        data::CursorType::Dynamic));
}

// Every column but the row identity, every cell read as text.
Checksum bareScanOfEmployees(const ServerBenchDatabase& database) {
    const BareServer server(database.conninfo());
    const BareServer::Result columns = server.exec(
        "SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) FROM pg_attribute WHERE attrelid = "
        "'员工档案'::regclass AND attnum > 0 AND NOT attisdropped AND attname <> 'rowid'");
    const std::string sql = std::string("SELECT ") + PQgetvalue(columns.get(), 0, 0) + " FROM 员工档案";
    const BareServer::Result rows = server.exec(sql.c_str());
    Checksum sum = 0;
    for (int row = 0; row < PQntuples(rows.get()); ++row)
        for (int column = 0; column < PQnfields(rows.get()); ++column)
            sum +=
                touch(PQgetvalue(rows.get(), row, column), std::size_t(PQgetlength(rows.get(), row, column)));
    return sum;
}

// As a window walks it: from the first row to the last, every field of the current row read once.
Checksum keysetWalkOfEvaluations(const ServerBenchDatabase& database) {
    const auto recordset = openOnServer(database, QStringLiteral("员工评价"), data::CursorLocation::Server,
                                        data::CursorType::Keyset);
    Checksum sum = 0;
    const int columns = recordset->fieldCount();
    if (recordset->recordCount() > 0)
        recordset->moveFirst();
    while (!recordset->eof()) {
        const long row = recordset->currentIndex();
        for (int column = 0; column < columns; ++column)
            sum += touch(recordset->cellAt(row, column));
        recordset->moveNext();
    }
    return sum;
}

// The same walk by hand: the row ids in order, then one prepared fetch per row.
Checksum bareKeysetWalkOfEvaluations(const ServerBenchDatabase& database) {
    const BareServer server(database.conninfo());
    const BareServer::Result keys = server.exec("SELECT rowid FROM 员工评价 ORDER BY rowid");
    server.checked(
        PQprepare(server.get(), "fetch",
                  "SELECT 员工编号, 员工姓名, 所在部门, 评价日期, 顾客评语, 出勤, 工作业绩, 业务技能, "
                  "其它备注, 星级, 得分 FROM 员工评价 WHERE rowid = $1",
                  1, nullptr));
    Checksum sum = 0;
    for (int i = 0; i < PQntuples(keys.get()); ++i) {
        const char* rowid = PQgetvalue(keys.get(), i, 0);
        const BareServer::Result row =
            server.checked(PQexecPrepared(server.get(), "fetch", 1, &rowid, nullptr, nullptr, 0));
        for (int column = 0; column < PQnfields(row.get()); ++column)
            sum += touch(PQgetvalue(row.get(), 0, column), std::size_t(PQgetlength(row.get(), 0, column)));
    }
    return sum;
}

} // namespace

ServerBenchDatabase::ServerBenchDatabase(const BenchDatabase& file) {
    QElapsedTimer timer;
    timer.start();
    server_.createDatabase(QStringLiteral("bench"));
    const BareFile source(file);
    const BareServer target(conninfo());
    for (const char* table : {"员工档案", "员工评价"})
        copyTable(source, target, table, columnList(source, table).constData());
    target.exec("VACUUM ANALYZE");
    secondsToCopy_ = double(timer.elapsed()) / 1000.0;
}

QString ServerBenchDatabase::connectionString() const {
    return data::ConnectionString::forServer(conninfo());
}

void addServerMeasures(Registry& registry, const ServerBenchDatabase& database) {
    registry.add(TimedComparison{"open_snapshot_employees",
                                 [&database] { return snapshotOfEmployees(database); },
                                 [&database] { return bareScanOfEmployees(database); }});
    registry.add(TimedComparison{"open_keyset_evaluations",
                                 [&database] { return keysetWalkOfEvaluations(database); },
                                 [&database] { return bareKeysetWalkOfEvaluations(database); }});
}

} // namespace quorrin::bench
