/*
 * Registers the measures of the running application on a PostgreSQL server, pairing the program's
 * own paths with the same work done through bare libpq or the server's command-line tools.
 * addServerAppMeasures gives the export measures a loader of whole tables, fills a WindowBaselines
 * with the bare halves of the window measures, and adds the backup comparison itself. The tick
 * baseline depends on order: its listener must be connected before the commit whose notice it
 * waits for. The closures hold the database and the session by reference, so both must outlive the
 * registry's runs.
 */
#include "ServerAppMeasures.h"

#include "BareServer.h"
#include "CellsInMemory.h"
#include "ExportMeasures.h"
#include "Lazy.h"
#include "WindowMeasures.h"
#include "backup/DatabaseBackup.h"
#include "shell/Frmmdimain.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <string>

namespace quorrin::bench {

namespace {

// The type oids of the numbers in the five tables.
bool isNumberType(Oid type) {
    // PostgreSQL's built-in types have the same oid in every database, so constants do without a
    // lookup in pg_type.
    constexpr Oid Int8 = 20, Int2 = 21, Int4 = 23, Float4 = 700, Float8 = 701, Numeric = 1700;
    return type == Int8 || type == Int2 || type == Int4 || type == Float4 || type == Float8 ||
           type == Numeric;
}

// A whole table but its row identity in one text result, each cell kept in its type.
CellsInMemory cellsOfServerTable(const ServerBenchDatabase& database, const char* table) {
    const BareServer server(database.conninfo());
    const BareServer::Result rows = server.exec("SELECT " + server.fieldsOf(table) + " FROM " + table);
    const PGresult* result = rows.get();
    CellsInMemory cells;
    const int columns = PQnfields(result);
    // One flag per column, so the type is asked for once and not again for each cell.
    std::vector<char> numbers;
    for (int column = 0; column < columns; ++column) {
        cells.addName(PQfname(result, column));
        numbers.push_back(isNumberType(PQftype(result, column)));
    }
    for (int row = 0; row < PQntuples(result); ++row)
        for (int column = 0; column < columns; ++column) {
            // Null has to be tested first: PQgetvalue gives an empty string for it, which would
            // otherwise be kept as an empty text or, through strtod, as the number 0.
            if (PQgetisnull(result, row, column))
                cells.addEmpty();
            else if (numbers[std::size_t(column)])
                cells.addNumber(std::strtod(PQgetvalue(result, row, column), nullptr));
            else
                cells.addText(PQgetvalue(result, row, column), std::size_t(PQgetlength(result, row, column)));
        }
    return cells;
}

// Another workstation's write: the remark of 员工档案's first row changed and committed on a
// connection of its own.
class ServerCommitElsewhere {
public:
    // The connection is made here and kept, so later calls of commit() pay for the update alone.
    explicit ServerCommitElsewhere(const ServerBenchDatabase& database) : server_(database.conninfo()) {}

    void commit() {
        // The counter makes each remark differ from the one before, 备注 1, then 备注 2, so every call
        // really changes the row. On an empty table min(rowid) is null and no row is touched.
        server_.exec("UPDATE 员工档案 SET 其它备注 = $1 WHERE rowid = (SELECT min(rowid) FROM 员工档案)",
                     {"备注 " + std::to_string(++count_)});
    }

private:
    BareServer server_;
    int count_ = 0;
};

// The bare way of seeing another workstation's commit: a connection of its own that listens on the
// schema's change channel and waits on its socket for the announcement, then reads the table again.
class BareListener {
public:
    // A session gets only the notices committed after its LISTEN, so the object has to exist
    // before the commit it is meant to see.
    explicit BareListener(const ServerBenchDatabase& database)
        : database_(database), listener_(database.conninfo()) {
        listener_.exec("LISTEN quorrin_changes");
    }

    // The notice serves only as a signal; the rows come from a second connection, opened for this
    // one read, while listener_ is kept for notices.
    Checksum waitAndRead() {
        waitForNotice();
        const BareServer server(database_.conninfo());
        const BareServer::Result rows =
            server.exec("SELECT " + server.fieldsOf("员工档案") + " FROM 员工档案");
        return keepEveryCell(rows.get());
    }

private:
    void waitForNotice() {
        for (;;) {
            // PQnotifies looks only at input already taken in, so the socket has to be drained
            // before each check. Checking before the poll also finds a notice that libpq has
            // already buffered, for which the socket might not become readable again.
            if (PQconsumeInput(listener_.get()) != 1)
                throw std::runtime_error(std::string("the listener lost its server: ") +
                                         PQerrorMessage(listener_.get()));
            if (PGnotify* notice = PQnotifies(listener_.get())) {
                PQfreemem(notice);
                // One wait uses up every notice queued so far; one left over would make the next
                // wait return at once for a commit that is already past. Each notice belongs to
                // the caller and is freed here.
                while ((notice = PQnotifies(listener_.get())))
                    PQfreemem(notice);
                return;
            }
            // Readable bytes need not make up a notice, so a successful poll only leads round the
            // loop again, with a fresh ten seconds. A timeout (0) and an error (negative) both end
            // the wait with an exception.
            pollfd socket{PQsocket(listener_.get()), POLLIN, 0};
            if (poll(&socket, 1, 10'000) <= 0)
                throw std::runtime_error("no change notice reached the listener");
        }
    }

    // Held by reference, so the database must outlive the listener.
    const ServerBenchDatabase& database_;
    BareServer listener_;
};

// Runs a program to its end and returns its standard output. Standard input is the null device, so
// a program that reads it meets the end of input instead of hanging. The wait has no time limit,
// and a program that cannot be started fails here like one with a non-zero exit code.
QString runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed: " +
                                 QString::fromLocal8Bit(process.readAllStandardError()).toStdString());
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// pg_dump in its custom format and the table of contents read back, as one would run them by hand.
Checksum bareDump(const ServerBenchDatabase& database) {
    // This name does not match the pattern of dumpsIn, so the file cannot be taken for a dump of
    // the program's own.
    const QString target = QDir(database.applicationFolder()).filePath(QStringLiteral("bare.dump"));
    runProgram(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--file"),
                                           target, QStringLiteral("--dbname"), database.conninfo()});
    // The listing adds one per line and the file its size in bytes: 40 lines and 5000 bytes give
    // 5040. Reading the list back also proves that pg_restore can open the archive.
    const Checksum listed =
        Checksum(runProgram(QStringLiteral("pg_restore"), {QStringLiteral("--list"), target})
                     .count(QLatin1Char('\n')));
    const Checksum size = Checksum(QFileInfo(target).size());
    QFile::remove(target);
    return size + listed;
}

QStringList dumpsIn(const ServerBenchDatabase& database) {
    return QDir(database.applicationFolder()).entryList({QStringLiteral("*数据库备份.dump")}, QDir::Files);
}

// 数据库备份 from the main window; it reports where it wrote, which is its success.
Checksum menuDump(const ServerBenchDatabase& database, AppSession& session) {
    // The outcome is known only from the message the command shows, so exactly one message is
    // accepted and it must begin with the success text.
    app::DatabaseBackup(&app::mainWindow()).run();
    const std::vector<app::Message> shown = session.takeMessages();
    if (shown.size() != 1 || !shown.front().text.startsWith(QStringLiteral("备份成功")))
        throw std::runtime_error("数据库备份 reported: " +
                                 (shown.empty() ? std::string("nothing") : shown.front().text.toStdString()));
    // A dump left by an earlier run would make this count two and fail the measure; removeDumps is
    // registered with it for that reason.
    const QStringList written = dumpsIn(database);
    if (written.size() != 1)
        throw std::runtime_error("数据库备份 left no single dump");
    return Checksum(QFileInfo(QDir(database.applicationFolder()).filePath(written.front())).size());
}

// A file that cannot be removed throws here, rather than upsetting the single-dump check of a
// later menuDump.
void removeDumps(const ServerBenchDatabase& database) {
    QDir folder(database.applicationFolder());
    for (const QString& name : dumpsIn(database))
        if (!folder.remove(name))
            throw std::runtime_error("cannot remove the dump " + name.toStdString());
}

} // namespace

void addServerAppMeasures(Registry& registry, const ServerBenchDatabase& database, AppSession& session) {
    addExportMeasures(registry, session,
                      [&database](const char* table) { return cellsOfServerTable(database, table); });

    // Registering opens neither connection; the first dereference does, which is why the tick
    // touches its listener before it commits.
    const Lazy<ServerCommitElsewhere> commits(
        [&database] { return std::make_unique<ServerCommitElsewhere>(database); });
    const Lazy<BareListener> listener([&database] { return std::make_unique<BareListener>(database); });
    WindowBaselines baselines;
    baselines.commitElsewhere = [commits] { commits->commit(); };
    baselines.tick = [commits, listener] {
        (void)*listener; // listening before the commit, as the window is
        commits->commit();
        return listener->waitAndRead();
    };
    baselines.snapshotOfEmployees = [&database] {
        const BareServer server(database.conninfo());
        // The result is a temporary that lives until the whole expression ends, so its cells are
        // still there while keepEveryCell reads them.
        return keepEveryCell(server.exec("SELECT " + server.fieldsOf("员工档案") + " FROM 员工档案").get());
    };
    baselines.codesOfEvaluations = [&database] {
        const BareServer server(database.conninfo());
        return keepEveryCell(server.exec("SELECT 员工编号 FROM 员工评价 ORDER BY rowid").get());
    };
    addServerWindowMeasures(registry, session, baselines);

    // The empty braces leave out the preparing step; the last callback clears away what menuDump
    // wrote.
    registry.add(TimedComparison{"backup_big",
                                 [&database, &session] { return menuDump(database, session); },
                                 [&database] { return bareDump(database); },
                                 {},
                                 [&database] { removeDumps(database); }});
}

} // namespace quorrin::bench
