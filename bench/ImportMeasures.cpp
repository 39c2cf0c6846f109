/*
 * Times the program's import of employees against plain INSERTs of the same values, on SQLite and
 * on a PostgreSQL server. ImportFixture does the shared preparation once: it writes a workbook
 * from the bench database, plans its import, and flattens the planned values into one text buffer.
 * Our side then writes that plan, or plans the file afresh, while the bare side walks the buffer
 * cell by cell. On SQLite each run makes and removes its own database file; on the server the
 * caller's hook empties the table first. The runs return the number of rows written.
 */
#include "ImportMeasures.h"

#include "BareServer.h"
#include "BareSqlite.h"
#include "Lazy.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Schema.h"
#include "data/Sqlite.h"
#include "import/ImportPlan.h"
#include "import/ImportWriter.h"
#include "import/readers/XlsxReader.h"
#include "kit/export/XlsxSheetWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorrin::bench {

namespace {

using namespace Qt::StringLiterals;

// The plan, the column count and the server's INSERT take their columns from here, which keeps
// them in the same order.
const import::ImportTable& employeeTable() {
    return *import::findImportTable(u"员工档案"_s);
}

// A new empty database file for one run, removed with the object.
class EmptyTarget {
public:
    // The place within the folder is fixed because write() finds the file through
    // forApplicationFolder and not through path(). Two targets on one folder would therefore share
    // a file, so they must not overlap.
    explicit EmptyTarget(const QTemporaryDir& dir) : path_(dir.filePath(u"DateBase/DateBase.mdb"_s)) {
        QFile::remove(path_);
        data::Schema::createDatabaseFile(path_);
    }
    ~EmptyTarget() { QFile::remove(path_); }
    // A copy would remove the file when destroyed while the other object still used it.
    EmptyTarget(const EmptyTarget&) = delete;
    EmptyTarget& operator=(const EmptyTarget&) = delete;
    const QString& path() const { return path_; }

private:
    QString path_;
};

// The bench's employees written to a workbook, the departments they name, and their dry run against
// an empty table.
class ImportFixture {
public:
    // The order matters: the workbook must exist and contents_ must be filled before planFile()
    // uses them, and keepBareValues() reads the finished plan_.
    explicit ImportFixture(const BenchDatabase& database) {
        if (!dir_.isValid() || !QDir(dir_.path()).mkpath(u"DateBase"_s))
            throw std::runtime_error("cannot make the import's folder");
        workbook_ = dir_.filePath(u"员工.xlsx"_s);
        writeWorkbook(database);
        data::Connection source(database.connectionString());
        source.open();
        contents_ = import::DatabaseContents::read(source, employeeTable());
        contents_.keys.clear(); // imported into an empty table: every row is new
        plan_ = planFile();
        // The bare side inserts the whole of plan_.rows, so a row planned as anything but new
        // would give the two sides different work.
        if (plan_.count(import::RowOutcome::Add) != long(plan_.rows.size()))
            throw std::runtime_error("the bench's employees did not all plan as new rows");
        keepBareValues();
    }

    import::ImportPlan planFile() const {import::XlsxReader reader(workbook_);
    return import::planImport(reader, employeeTable(), contents_, {});
}

// The target is declared before the connection and so destroyed after it: the connection is gone
// before its file is removed.
Checksum
write(const import::ImportPlan& plan) const {
    const EmptyTarget target(dir_);
    data::Connection connection(data::ConnectionString::forApplicationFolder(dir_.path()));
    connection.open();
    return Checksum(import::writePlan(connection, plan)->added);
}

// Plans from the workbook again instead of using plan_, so that reading and the dry run are timed
// too.
Checksum importFile() const {
    return write(planFile());
}

// The planned rows written by the import's one transaction into a database of a server.
Checksum writePlannedOnServer(const QString& connectionString) const {
    // Makes no new target as write() does; the rows go into a table that the measure's hook has
    // emptied beforehand.
    data::Connection connection(connectionString);
    connection.open();
    return Checksum(import::writePlan(connection, plan_)->added);
}

// The same values sent by hand: one prepared INSERT per row in one transaction, in libpq's pipeline a
// few hundred rows per round trip as the import sends them.
Checksum insertBareOnServer(const QString& conninfo) const {
    // Builds the column list and the numbered places side by side; three columns give "$1, $2,
    // $3". Naming the columns makes the INSERT independent of their order in the server's table.
    const BareServer server(conninfo);
    PGconn* conn = server.get();
    std::string names;
    std::string places;
    for (int column = 0; column < columns_; ++column) {
        names += (column ? ", " : "") + employeeTable().columns[std::size_t(column)].name.toStdString();
        places += (column ? ", $" : "$") + std::to_string(column + 1);
    }
    server.exec("BEGIN");
    // Prepared before pipeline mode begins, because libpq refuses its synchronous calls there. No
    // parameter types are given, so the server infers them from the columns.
    server.checked(PQprepare(conn, "insert",
                             ("INSERT INTO 员工档案 (" + names + ") VALUES (" + places + ")").c_str(), 0,
                             nullptr));
    // Reused for each row: libpq has copied the parameters into its own buffer when
    // PQsendQueryPrepared returns.
    std::vector<const char*> values(static_cast<std::size_t>(columns_));
    std::vector<int> lengths(static_cast<std::size_t>(columns_));
    // Marks a sync point and reads results up to it, which also sends what is still buffered. A
    // null result only separates two statements here, so the loop goes on until the sync result
    // itself arrives.
    const auto sync = [&] {
        if (PQpipelineSync(conn) != 1)
            throw std::runtime_error(PQerrorMessage(conn));
        for (;;) {
            PGresult* result = PQgetResult(conn);
            if (!result)
                continue; // the end of one statement's results
            // Read before PQclear, which frees the result.
            const ExecStatusType status = PQresultStatus(result);
            PQclear(result);
            if (status == PGRES_PIPELINE_SYNC)
                break;
            if (status != PGRES_COMMAND_OK)
                throw std::runtime_error(PQerrorMessage(conn));
        }
    };
    PQenterPipelineMode(conn);
    // Runs on across rows instead of starting again at 0: with three columns, row 2, column 1 is
    // cell 7. This holds because the plan's rows have columns_ values each.
    std::size_t cell = 0;
    Checksum rows = 0;
    for (std::size_t row = 0; row < plan_.rows.size(); ++row, ++rows) {
        for (std::size_t column = 0; column < std::size_t(columns_); ++column, ++cell) {
            // A null pointer sends NULL, while an empty text has length 0 and a pointer to its
            // terminating NUL, so the two stay distinct.
            values[column] = lengths_[cell] < 0 ? nullptr : arena_.data() + offsets_[cell];
            lengths[column] = lengths_[cell];
        }
        if (PQsendQueryPrepared(conn, "insert", columns_, values.data(), lengths.data(), nullptr, 0) != 1)
            throw std::runtime_error(PQerrorMessage(conn));
        // rows is not yet incremented here, so the remainder 499 comes up after the 500th row, the
        // 1,000th and so on.
        if (rows % 500 == 499)
            sync();
    }
    // Collects the rows after the last full batch: of 1,200 rows, 200. It must come before leaving
    // pipeline mode, which fails while results are outstanding.
    sync();
    PQexitPipelineMode(conn);
    server.exec("COMMIT");
    return rows;
}
// Uses the plan made with the fixture, so the run covers making the file and writing, but not
// reading or planning.
Checksum writePlanned() const {
    return write(plan_);
}

// The same values, already UTF-8 in memory, each row bound to one prepared INSERT in one transaction.
Checksum insertBare() const {
    const EmptyTarget target(dir_);
    sqlite3* db = nullptr;
    // Opened without the create flag: the file and its tables come from EmptyTarget.
    if (sqlite3_open_v2(target.path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the bare target");
    // Declared after target, so the database is closed before its file is removed.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> owner(db, &sqlite3_close_v2);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // Names no columns, so values go in by position: the plan's columns must match the table's in
    // number and order.
    std::string sql = "INSERT INTO 员工档案 VALUES (?";
    for (int column = 1; column < columns_; ++column)
        sql += ", ?";
    sql += ")";
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
    std::size_t cell = 0;
    Checksum rows = 0;
    for (std::size_t row = 0; row < plan_.rows.size(); ++row, ++rows) {
        for (int column = 1; column <= columns_; ++column, ++cell) {
            // A length of -1 stands for NULL and 0 for an empty text. SQLITE_STATIC spares SQLite
            // a copy, which holds because arena_ does not change after the constructor.
            if (lengths_[cell] < 0)
                sqlite3_bind_null(insert, column);
            else
                sqlite3_bind_text(insert, column, arena_.data() + offsets_[cell], lengths_[cell],
                                  SQLITE_STATIC);
        }
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        // Needed before the next row, since SQLite refuses to bind to a statement that has been
        // stepped and not reset.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // Part of the timed work, because the transaction becomes durable here.
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return rows;
}

private:
void writeWorkbook(const BenchDatabase& database) {
    const BareFile file(database);
    data::Statement select = file.prepare("SELECT * FROM 员工档案");
    app::XlsxSheetWriter writer(workbook_);
    QStringList header;
    for (int column = 0; column < select.columnCount(); ++column)
        header << select.columnName(column);
    writer.writeHeader(header);
    std::vector<data::Value> row(std::size_t(select.columnCount()));
    while (select.step()) {
        for (int column = 0; column < select.columnCount(); ++column) {
            // SQLite gives a null pointer for NULL. Other text is copied into a QString at once,
            // as the pointer does not outlast the next step.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.handle(), column));
            row[std::size_t(column)] = text ? data::Value(QString::fromUtf8(text)) : data::Value();
        }
        if (!writer.writeRow(row))
            break; // the benchmark's rows fit a sheet; a full one ends the workbook as the export does
    }
    // Closed before returning, because planFile() reads the workbook next.
    writer.close();
}

// Lays the cells out row after row in one buffer. The values "ab", NULL and "" give the offsets 0,
// 3, 3 and the lengths 2, -1, 0, with the buffer holding "ab", a NUL and another NUL.
void keepBareValues() {
    columns_ = int(employeeTable().columns.size());
    for (const import::PlannedRow& row : plan_.rows)
        for (const data::Value& value : row.values) {
            // Pushed for a NULL too, so that offsets_ and lengths_ keep one entry per cell.
            // Offsets are kept instead of pointers because arena_ moves as it grows.
            offsets_.push_back(arena_.size());
            if (value.isNull()) {
                lengths_.push_back(-1);
                continue;
            }
            const QByteArray utf8 =
                (value.type() == data::ValueType::DateTime ? data::DateText::format(value.toDateTime())
                                                           : value.toText())
                    .toUtf8();
            arena_.append(utf8.constData(), std::size_t(utf8.size()));
            arena_.push_back('\0'); // libpq takes text values by their end
            lengths_.push_back(int(utf8.size()));
        }
}

// Declared first and so destroyed last; the folder and the workbook in it stay for as long as the
// other members.
QTemporaryDir dir_;
QString workbook_;
import::DatabaseContents contents_;
import::ImportPlan plan_;
int columns_ = 0;
std::string arena_;
std::vector<std::size_t> offsets_;
std::vector<int> lengths_;
}; // namespace

} // namespace quorrin::bench

// Both measures share one fixture, so the workbook is written and planned once, in whichever runs
// first. database is held by reference and must outlive the registry's runs.
void addImportMeasures(Registry& registry, const BenchDatabase& database) {
    const Lazy<ImportFixture> fixture([&database] { return std::make_unique<ImportFixture>(database); });
    registry.add(TimedComparison{"import_write_employees", [fixture] { return fixture->writePlanned(); },
                                 [fixture] { return fixture->insertBare(); }});
    registry.add(TimedComparison{"import_file_employees", [fixture] { return fixture->importFile(); },
                                 [fixture] { return fixture->insertBare(); }});
}

void addServerImportMeasures(Registry& registry, const BenchDatabase& database, const ImportServer& target) {
    const Lazy<ImportFixture> fixture([&database] { return std::make_unique<ImportFixture>(database); });
    // target.empty is given as the hook before ours and before the baseline, so each run starts
    // without the rows of the one before, and the emptying is not timed.
    registry.add(
        TimedComparison{"import_write_employees",
                        [fixture, target] { return fixture->writePlannedOnServer(target.connectionString); },
                        [fixture, target] { return fixture->insertBareOnServer(target.conninfo); },
                        target.empty,
                        {},
                        target.empty});
}

} // namespace quorrin::bench
