/*
 * Copies the bench's SQLite tables into a PostgreSQL server and registers comparisons of the
 * program's reads there with the same reads through libpq. The ServerBenchDatabase constructor
 * prepares everything in order: the databases, the rows by COPY, the planner's statistics, then
 * the setting file in the application folder. In each comparison the program's path comes first
 * and the bare one second, and the bare ones reduce what they read to a checksum. Some of the
 * program's paths take no database argument, so the application must already be pointed at this
 * server when they run. The closures keep a reference to the database, which must outlive them.
 */
#include "ServerMeasures.h"

#include "BareServer.h"
#include "BareSqlite.h"
#include "CellVisits.h"
#include "OurPaths.h"
#include "analysis/queries/AnalysisViews.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Recordset.h"
#include "data/Source.h"
#include "data/TextColumn.h"
#include "kit/database/Database.h"
#include "kit/database/ServerSetting.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorrin::bench {

namespace {

// A value in COPY's text form: \N for null, the separators escaped.
void appendCopyValue(QByteArray& line, sqlite3_stmt* statement, int column) {
    // A null is recognised by its type, before the text is asked for, because sqlite3_column_text
    // returns a null pointer for it. In COPY's text form \N stays distinct from an empty text,
    // which adds no bytes at all.
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
        line += "\\N";
        return;
    }
    // The text is fetched before its size: the call may convert a number to text, and
    // sqlite3_column_bytes then counts the bytes of that converted form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    // Going byte by byte is correct for UTF-8, since the bytes of a multi-byte character are all
    // 0x80 or above and cannot equal a separator or a backslash. A cell of a, tab, b goes out as
    // the four characters a, backslash, t, b.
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

// Copies one table's rows into a table of the same name that already exists on the server. The
// same column list is used in the SELECT and in the COPY, so values meet their columns by name,
// whatever the order of the server's table.
void copyTable(const BareFile& file, const BareServer& server, const char* table, const char* columns) {
    data::Statement select = file.prepare((std::string("SELECT ") + columns + " FROM " + table).c_str());
    // This puts the connection into copy-in mode; until PQputCopyEnd it can take nothing but copy
    // data.
    server.exec(std::string("COPY ") + table + " (" + columns + ") FROM STDIN");
    QByteArray block;
    // PQputCopyData has taken over the bytes by the time it returns, so the block can be cleared
    // and filled again.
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
        // The limit is 1,048,576 bytes, tested only after a whole row, so a block can exceed it by
        // at most one row. This bounds the memory used, however large the table is.
        if (block.size() > 1 << 20)
            send();
    }
    // Sends the rows left below the limit. For an empty table the block has no bytes, which libpq
    // accepts.
    send();
    // The null message ends the copy normally; a text in its place would make the server abandon
    // it.
    if (PQputCopyEnd(server.get(), nullptr) != 1)
        throw std::runtime_error("copy to the bench server failed");
    // The server reports on the rows only in this result, so a value that its column cannot take
    // shows up here and not while sending.
    server.checked(PQgetResult(server.get()));
}

// The declared columns in table order, joined as a, b, c. The names go into the SQL unquoted, so
// they have to be valid as plain identifiers.
QByteArray columnList(const BareFile& file, const char* table) {
    data::Statement info =
        file.prepare((std::string("SELECT name FROM pragma_table_info('") + table + "')").c_str());
    QByteArray list;
    while (info.step())
        list += (list.isEmpty() ? "" : ", ") + info.columnText(0).toUtf8();
    return list;
}

// Opens a new connection for each call, so connecting is part of the measured time, as it is on
// the bare side, where each function makes its own BareServer.
std::unique_ptr<data::Recordset> openOnServer(const ServerBenchDatabase& database, const QString& table,
                                              data::CursorLocation location, data::CursorType type) {
    auto connection = std::make_shared<data::Connection>(database.connectionString());
    connection->open();
    auto recordset = std::make_unique<data::Recordset>();
    recordset->setCursorLocation(location);
    recordset->open(data::Source::table(table), connection, type, data::LockType::Optimistic);
    return recordset;
}

// The recordset is a temporary that lives until the visit of its cells is over.
Checksum snapshotOfEmployees(const ServerBenchDatabase& database) {
    return visitEveryCell(*openOnServer(database, QStringLiteral("员工档案"), data::CursorLocation::Client,
                                        data::CursorType::Dynamic));
}

// Every column but the row identity, every cell read as text.
Checksum bareScanOfEmployees(const ServerBenchDatabase& database) {
    const BareServer server(database.conninfo());
    const BareServer::Result rows = server.exec("SELECT " + server.fieldsOf("员工档案") + " FROM 员工档案");
    return touchEveryCell(rows.get());
}

// As a window walks it: from the first row to the last, every field of the current row read once.
Checksum keysetWalkOfEvaluations(const ServerBenchDatabase& database) {
    const auto recordset = openOnServer(database, QStringLiteral("员工评价"), data::CursorLocation::Server,
                                        data::CursorType::Keyset);
    Checksum sum = 0;
    const int columns = recordset->fieldCount();
    // An empty table has no first row to move to, so the move is made only when there are rows.
    if (recordset->recordCount() > 0)
        recordset->moveFirst();
    while (!recordset->eof()) {
        // cellAt takes a row number, so the cursor's position is read once per row and serves all
        // of its cells.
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
    // Parsed once and executed for each row. The name belongs to the connection, which ends with
    // this function, so the next run can use it again. Passing no parameter types leaves the
    // server to infer that of $1 from the comparison with rowid.
    server.checked(PQprepare(
        server.get(), "fetch",
        ("SELECT " + server.fieldsOf("员工评价") + " FROM 员工评价 WHERE rowid = $1").c_str(), 1, nullptr));
    Checksum sum = 0;
    for (int i = 0; i < PQntuples(keys.get()); ++i) {
        // The pointer leads into keys, which therefore has to stay alive through the loop. The id
        // goes back as the text it came in, since null lengths and formats mean text parameters.
        const char* rowid = PQgetvalue(keys.get(), i, 0);
        const BareServer::Result row =
            server.checked(PQexecPrepared(server.get(), "fetch", 1, &rowid, nullptr, nullptr, 0));
        sum += touchEveryCell(row.get());
    }
    return sum;
}

Checksum bareStarLevelQuery(const ServerBenchDatabase& database) {
    const BareServer server(database.conninfo());
    const BareServer::Result rows = server.exec(
        "SELECT " + server.fieldsOf("员工评价") + " FROM 员工评价 WHERE 星级 = $1", {QueriedStarLevel});
    return touchEveryCell(rows.get());
}

Checksum bareJoinDateRangeQuery(const ServerBenchDatabase& database) {
    const BareServer server(database.conninfo());
    // BETWEEN includes both ends, so the upper bound is the last millisecond of 2015: a time
    // during 31 December is found, midnight of 1 January 2016 is not.
    const BareServer::Result rows = server.exec("SELECT " + server.fieldsOf("员工档案") +
                                                    " FROM 员工档案 WHERE 进入公司时间 BETWEEN $1 AND $2",
                                                {"2015-01-01 00:00:00", "2015-12-31 23:59:59.999"});
    return touchEveryCell(rows.get());
}

Checksum bareCodeListOfEvaluations(const ServerBenchDatabase& database) {
    const BareServer server(database.conninfo());
    const BareServer::Result rows = server.exec("SELECT 员工编号 FROM 员工评价 ORDER BY rowid");
    CodeList codes;
    const int count = PQntuples(rows.get());
    codes.ends.reserve(std::size_t(count));
    // The codes are stored in one long string, with the end offset of each beside it: E01 and E002
    // become E01E002 with the ends 3 and 7, and a code starts where the one before it ends. A null
    // code has length 0 and repeats the previous end. The offsets have 32 bits, so the joined text
    // must stay below 4 GiB.
    for (int row = 0; row < count; ++row) {
        codes.texts.append(PQgetvalue(rows.get(), row, 0), std::size_t(PQgetlength(rows.get(), row, 0)));
        codes.ends.push_back(std::uint32_t(codes.texts.size()));
    }
    return codes.texts.size() + codes.size();
}

// The department with the most evaluations, so that the view has the most to show.
std::string busiestDepartment(const ServerBenchDatabase& database) {
    const BareServer server(database.conninfo());
    const BareServer::Result row =
        server.exec("SELECT 所在部门 FROM 员工评价 GROUP BY 所在部门 ORDER BY COUNT(*) DESC LIMIT 1");
    // Without evaluations there is no group and so no row, and the name is empty.
    return PQntuples(row.get()) ? std::string(PQgetvalue(row.get(), 0, 0)) : std::string();
}

// The view's three figures, each as one plain aggregate over 员工评价 written by hand.
Checksum bareFigures(const ServerBenchDatabase& database, const std::string& department) {
    const BareServer server(database.conninfo());
    // The bounds are first days of years, used as half-open ranges: for 2020 they are 2019-01-01,
    // 2020-01-01 and 2021-01-01. Any time on 31 December then falls within its year.
    const std::string previous = std::to_string(AnalysedYear - 1) + "-01-01";
    const std::string first = std::to_string(AnalysedYear) + "-01-01";
    const std::string next = std::to_string(AnalysedYear + 1) + "-01-01";
    const BareServer::Result distribution = server.exec(
        "SELECT EXTRACT(MONTH FROM 评价日期)::int, 星级, COUNT(*) FROM 员工评价 WHERE 所在部门 = $1 "
        "AND 评价日期 >= $2 AND 评价日期 < $3 GROUP BY 1, 2",
        {department, first, next});
    // Employees are grouped by code alone, so MAX picks one name should a code appear with
    // several.
    const BareServer::Result averages =
        server.exec("SELECT 员工编号, MAX(员工姓名), AVG(得分), COUNT(*) FROM 员工评价 WHERE 所在部门 = $1 "
                    "AND 评价日期 >= $2 AND 评价日期 < $3 GROUP BY 员工编号 ORDER BY 员工编号",
                    {department, first, next});
    // Finds employees whose level changed between the two years. The averages are cut at 6, 10 and
    // 14: 9.5 is level 2 and 10 is level 3, so that pair is listed, while 10 and 13 are both level
    // 3 and are not. AVG skips the nulls of a CASE without ELSE, so someone with no score in one
    // of the years has a null average and is dropped. Mind the parameters: $2 is the start of the
    // analysed year and $3 that of the year before.
    const BareServer::Result moves = server.exec(
        "SELECT 员工编号, 姓名, 上级, 本级 FROM (SELECT 员工编号, 姓名, "
        "CASE WHEN 上期 < 6 THEN 1 WHEN 上期 < 10 THEN 2 WHEN 上期 < 14 THEN 3 ELSE 4 END AS 上级, "
        "CASE WHEN 本期 < 6 THEN 1 WHEN 本期 < 10 THEN 2 WHEN 本期 < 14 THEN 3 ELSE 4 END AS 本级 "
        "FROM (SELECT 员工编号, MAX(员工姓名) AS 姓名, AVG(CASE WHEN 评价日期 < $2 THEN 得分 END) AS 上期, "
        "AVG(CASE WHEN 评价日期 >= $2 THEN 得分 END) AS 本期 FROM 员工评价 "
        "WHERE 所在部门 = $1 AND 评价日期 >= $3 AND 评价日期 < $4 GROUP BY 员工编号) AS 平均 "
        "WHERE 上期 IS NOT NULL AND 本期 IS NOT NULL) AS 级别 WHERE 上级 <> 本级 ORDER BY 员工编号",
        {department, first, previous, next});
    // As the view's checksum: the evaluations counted by the distribution, then one per other row.
    Checksum sum = 0;
    // Column 2 is the count of each month and star level. Counts of 3 and 4, with 5 rows of
    // averages and 1 move, give 7 + 5 + 1 = 13.
    for (int row = 0; row < PQntuples(distribution.get()); ++row)
        sum += Checksum(std::stoll(PQgetvalue(distribution.get(), row, 2)));
    return sum + Checksum(PQntuples(averages.get())) + Checksum(PQntuples(moves.get()));
}

// Replaces the whole file with a single UTF-8 line of the form server = conninfo.
void writeServerSetting(const QString& folder, const QString& conninfo) {
    QFile setting(QDir(folder).filePath(QString::fromLatin1(app::ServerSettingFileName)));
    if (!setting.open(QIODevice::WriteOnly) ||
        setting.write((QStringLiteral("server = ") + conninfo + QLatin1Char('\n')).toUtf8()) < 0)
        throw std::runtime_error("cannot write the bench's server setting");
}

} // namespace

ServerBenchDatabase::ServerBenchDatabase(const BenchDatabase& file) {
    QElapsedTimer timer;
    // The members are constructed before this body runs, so their construction is not in
    // secondsToCopy; making the databases, copying and the vacuum are.
    timer.start();
    // QTemporaryDir does not throw when it fails, so it is checked here, before the work whose
    // result would have no folder for its setting.
    if (!folder_.isValid())
        throw std::runtime_error("cannot make the server's application folder");
    server_.createDatabase(QStringLiteral("bench"));
    // Gets no rows here, since the copy below goes to bench alone; importTarget hands it out.
    server_.createDatabase(QStringLiteral("bench_import"));
    const BareFile source(file);
    const BareServer target(conninfo());
    for (const char* table : {"员工档案", "员工评价", "部门管理", "员工职务"})
        copyTable(source, target, table, columnList(source, table).constData());
    // Run after the load, so the planner has statistics of the real rows and the measures do not
    // start on freshly loaded, unvacuumed tables. VACUUM cannot run inside a transaction block, so
    // it stands as a statement of its own.
    target.exec("VACUUM ANALYZE");
    writeServerSetting(folder_.path(), conninfo());
    secondsToCopy_ = double(timer.elapsed()) / 1000.0;
}

QString ServerBenchDatabase::connectionString() const {
    return data::ConnectionString::forServer(conninfo());
}

// The returned callback empties 员工档案 in the import database, so that an import can start from no
// rows. It captures this object, which must outlive the ImportServer.
ImportServer ServerBenchDatabase::importTarget() const {
    const QString conninfo = server_.conninfo(QStringLiteral("bench_import"));
    return {data::ConnectionString::forServer(conninfo), conninfo,
            [this] { server_.exec(QStringLiteral("bench_import"), QStringLiteral("TRUNCATE 员工档案")); }};
}

void addServerMeasures(Registry& registry, const ServerBenchDatabase& database) {
    registry.add(TimedComparison{"open_snapshot_employees",
                                 [&database] { return snapshotOfEmployees(database); },
                                 [&database] { return bareScanOfEmployees(database); }});
    registry.add(TimedComparison{"open_keyset_evaluations",
                                 [&database] { return keysetWalkOfEvaluations(database); },
                                 [&database] { return bareKeysetWalkOfEvaluations(database); }});
    // Passed as it is, without the database: the program's query finds the server through the
    // application's own state, while the bare half is given it.
    registry.add(TimedComparison{"query_star_level", starLevelQuery,
                                 [&database] { return bareStarLevelQuery(database); }});
    registry.add(TimedComparison{"query_join_date_range", joinDateRangeQuery,
                                 [&database] { return bareJoinDateRangeQuery(database); }});
    registry.add(TimedComparison{"code_list_evaluations", codeListOfEvaluations,
                                 [&database] { return bareCodeListOfEvaluations(database); }});
    // Looked up once, at registration, so the tables must be filled by then and the search is not
    // part of the measured time. Both closures share the one string and so work on the same
    // department.
    auto department = std::make_shared<std::string>(busiestDepartment(database));
    registry.add(TimedComparison{
        "analysis_department_year_figures",
        [&database, department] { return departmentView(database.connectionString(), *department); },
        [&database, department] { return bareFigures(database, *department); }});
}

} // namespace quorrin::bench
