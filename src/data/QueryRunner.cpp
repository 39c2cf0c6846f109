/*
 * Runs the same SQL on either a SQLite file or a PostgreSQL server, chosen by
 * connection.isServer(). Queries come back as Value rows or are handed row by row to a callback as
 * UTF-8 views, and two small helpers supply SQL fragments that differ between the engines.
 * ReadTransaction and WriteBatch each hold an Engine, picked at construction, whose lifetime is
 * that of the transaction. A batch prepares its statements first, runs or adds them by the index
 * returned, and must be committed to keep its changes.
 */
#include "data/QueryRunner.h"

#include "data/Connection.h"
#include "data/Postgres.h"
#include "data/Sqlite.h"

#include <QStringEncoder>
#include <atomic>
#include <cstdlib>
#include <libpq-fe.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace quorrin::data {

namespace {

// The server's type oids of the values the direct statements read.
constexpr unsigned int BoolOid = 16, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, Float4Oid = 700,
                       Float8Oid = 701, NumericOid = 1700;

// SQLite types each value and not the column, so one column can give different kinds of Value from
// row to row.
Value sqliteValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return Value(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return {};
    default: {
        // The text is fetched before its length: sqlite3_column_text may convert the value, and
        // sqlite3_column_bytes then counts the converted UTF-8 bytes.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return Value(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    }
}

// Cells arrive in the server's text format, so the column's oid decides how to parse them. A
// boolean becomes 1 or 0, as the letter t or another, and numeric is read as a double like the
// floating types.
Value serverValue(const PgResult& result, int row, int column) {
    if (result.isNull(row, column))
        return {};
    switch (result.columnType(column)) {
    case Int8Oid:
    case Int2Oid:
    case Int4Oid:
        return Value(result.int64(row, column));
    case BoolOid:
        return Value(std::int64_t(result.bytes(row, column) == "t"));
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        // strtod needs a terminating zero, which libpq puts after each cell's text.
        return Value(std::strtod(result.bytes(row, column).data(), nullptr));
    default:
        return Value(result.text(row, column)); // texts, and dates in the file's text form
    }
}

// Reads whatever row the statement currently stands on, so one object serves a whole loop. A view
// it returns is valid only until the next step of the statement or another conversion of that
// column.
class SqliteRow final : public TextRow {
public:
    explicit SqliteRow(sqlite3_stmt* statement) : statement_(statement) {}
    std::string_view bytes(int column) const override {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        // SQLite returns a null pointer for a NULL value, which becomes an empty view.
        return text ? std::string_view(text, std::size_t(sqlite3_column_bytes(statement_, column)))
                    : std::string_view();
    }

private:
    sqlite3_stmt* statement_;
};

// Refers to the result without owning it, so the result must outlive the row and the views taken
// from it.
class ServerRow final : public TextRow {
public:
    ServerRow(const PgResult& result, int row) : result_(result), row_(row) {}
    std::string_view bytes(int column) const override { return result_.bytes(row_, column); }

private:
    const PgResult& result_;
    int row_;
};

} // namespace

// Copies the bytes into a QString, which may be kept after the row has moved on.
QString TextRow::text(int column) const {
    const std::string_view utf8 = bytes(column);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The rows are copied into Values, so they stay valid after the result or statement is gone. The
// SQL uses "?N" placeholders, rewritten for the server alone; parameters[0] is bound to number 1.
std::vector<QueryRow> rowsOf(Connection& connection, const QString& sql,
                             const std::vector<Value>& parameters) {
    std::vector<QueryRow> rows;
    if (connection.isServer()) {
        const PgResult result = connection.server().execute(withServerPlaceholders(sql), parameters);
        const int columns = result.columnCount();
        rows.reserve(std::size_t(result.rowCount()));
        for (int row = 0; row < result.rowCount(); ++row) {
            QueryRow values;
            values.reserve(std::size_t(columns));
            for (int column = 0; column < columns; ++column)
                values.push_back(serverValue(result, row, column));
            rows.push_back(std::move(values));
        }
        return rows;
    }
    Statement statement(connection.handle(), sql, connection.filePath());
    for (std::size_t i = 0; i < parameters.size(); ++i)
        statement.bind(int(i) + 1, parameters[i]);
    const int columns = statement.columnCount();
    while (statement.step()) {
        QueryRow row;
        row.reserve(std::size_t(columns));
        for (int column = 0; column < columns; ++column)
            row.push_back(sqliteValue(statement.handle(), column));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The server's whole result is in memory before the first call of take, while the file's rows are
// read between calls. The row and its views hold only during the call, so take must copy what it
// wants to keep.
void forEachRow(Connection& connection, const QString& sql, const std::function<void(const TextRow&)>& take) {
    if (connection.isServer()) {
        const PgResult result = connection.server().execute(withServerPlaceholders(sql));
        for (int row = 0; row < result.rowCount(); ++row)
            take(ServerRow(result, row));
        return;
    }
    Statement statement(connection.handle(), sql, connection.filePath());
    const SqliteRow row(statement.handle());
    while (statement.step())
        take(row);
}

void runStatements(Connection& connection, const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    if (connection.isServer())
        connection.server().executeScript(utf8);
    else
        execute(connection.handle(), utf8.constData(), connection.filePath());
}

QString caselessTextType(const Connection& connection) {
    return connection.isServer() ? QStringLiteral("citext") : QStringLiteral("TEXT COLLATE NOCASE");
}

// dateColumn is inserted into the SQL as it stands, so it must be a column or expression, never
// user input. The file keeps dates as text with the month at characters 6 and 7: "2024-03-15"
// gives "03", cast to 3.
QString monthOf(const Connection& connection, const QString& dateColumn) {
    return (connection.isServer() ? QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)")
                                  : QStringLiteral("CAST(substr(%1, 6, 2) AS INTEGER)"))
        .arg(dateColumn);
}

// ---- ReadTransaction

class ReadTransaction::Engine {
public:
    virtual ~Engine() = default;
};

namespace {

// SQLite's plain BEGIN takes no lock yet; the snapshot starts with the first read. The ROLLBACK
// result is ignored, as a destructor must not throw and a read leaves nothing to undo.
class FileRead final : public ReadTransaction::Engine {
public:
    explicit FileRead(Connection& connection) : db_(connection.handle()) {
        execute(db_, "BEGIN", connection.filePath());
    }
    ~FileRead() override { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

private:
    sqlite3* db_;
};

class ServerRead final : public ReadTransaction::Engine {
public:
    // The member's BEGIN is sent before the constructor's body runs, and the server accepts an
    // isolation level only before the transaction's first query. If setting it throws, the
    // member's destructor rolls the transaction back.
    explicit ServerRead(const PgConnection& server) : transaction_(server, PgTransaction::Access::ReadOnly) {
        // One snapshot for every statement, as the file's read transaction gives.
        server.executeScript("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    }

private:
    PgTransaction transaction_;
};

} // namespace

ReadTransaction::ReadTransaction(Connection& connection) {
    if (connection.isServer())
        engine_ = std::make_unique<ServerRead>(connection.server());
    else
        engine_ = std::make_unique<FileRead>(connection);
}

// Defined here, where Engine is a complete type; destroying the engine ends the transaction.
ReadTransaction::~ReadTransaction() = default;

// ---- WriteBatch

class WriteBatch::Engine {
public:
    virtual ~Engine() = default;
    virtual int prepare(const QString& sql) = 0;
    virtual std::int64_t run(int statement, std::span<const Value> values) = 0;
    virtual void add(int statement, std::span<const Value> values) = 0;
    virtual void commit() = 0;
};

namespace {

class FileBatch final : public WriteBatch::Engine {
public:
    // transaction_ is built from db_ and file_, so they must be declared before it. statements_
    // comes after it and is therefore destroyed before the transaction ends.
    explicit FileBatch(Connection& connection)
        : db_(connection.handle()), file_(connection.filePath()), transaction_(db_, file_) {}

    int prepare(const QString& sql) override {
        statements_.push_back(std::make_unique<Statement>(db_, sql, file_));
        return int(statements_.size()) - 1;
    }

    // The parameter buffers are shared by all statements of the batch, so values must cover every
    // parameter of the statement: one left from an earlier run could point to text that has been
    // overwritten since.
    std::int64_t run(int index, std::span<const Value> values) override {
        Statement& statement = *statements_.at(std::size_t(index));
        // Grown before any binding: a bound text points into its parameter's buffer.
        if (parameters_.size() < values.size())
            parameters_.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            bind(statement, int(i) + 1, values[i]);
        statement.run();
        statement.reset();
        // Counts the rows of the latest INSERT, UPDATE or DELETE, without those changed by
        // triggers.
        return sqlite3_changes64(db_);
    }

    // A local file has no round trip to save, so the statement runs at once and a failure is
    // thrown here.
    void add(int index, std::span<const Value> values) override { run(index, values); }

    void commit() override { transaction_.commit(); }

private:
    // Binds without the copies of the general binding: a text as UTF-8 and a date as its stored text,
    // each made in place in its parameter's buffer, which stays until the next row's binding (SQLite
    // would convert UTF-16 and copy a transient text with an allocation each). An import of a hundred
    // thousand rows goes through here.
    void bind(Statement& statement, int index, const Value& value) {
        sqlite3_stmt* handle = statement.handle();
        Parameter& parameter = parameters_[std::size_t(index) - 1];
        if (const QString* text = value.heldText()) {
            // requiredSpace is an upper bound, and the buffer never shrinks, so the length bound
            // comes from end: after a long text, "ab" still binds exactly 2 bytes. The buffer's
            // pointer is never null, so an empty text is bound as an empty text and not as NULL.
            const auto needed = std::size_t(encoder_.requiredSpace(text->size()));
            if (parameter.utf8.size() < needed)
                parameter.utf8.resize(needed);
            const char* end = encoder_.appendToBuffer(parameter.utf8.data(), *text);
            check(db_,
                  sqlite3_bind_text(handle, index, parameter.utf8.data(), int(end - parameter.utf8.data()),
                                    SQLITE_STATIC),
                  file_);
        } else if (const QDateTime* date = value.heldDateTime()) {
            const int length = DateText::formatInto(*date, parameter.date);
            check(db_, sqlite3_bind_text(handle, index, parameter.date, length, SQLITE_STATIC), file_);
        } else {
            statement.bind(index, value);
        }
    }

    struct Parameter {
        std::string utf8;
        char date[DateText::TextCapacity];
    };

    sqlite3* db_;
    QString file_;
    Transaction transaction_;
    std::vector<std::unique_ptr<Statement>> statements_;
    std::vector<Parameter> parameters_;
    // Stateless, so that an incomplete surrogate at the end of one text is not carried into the
    // next.
    QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

// The values as the server's text parameters; a null pointer for null.
class ServerTexts {
public:
    explicit ServerTexts(std::span<const Value> values) {
        texts_.reserve(values.size());
        for (const Value& value : values)
            texts_.push_back(text(value));
        // Nullness is asked of the value, since constData() of a null QByteArray is not a null
        // pointer and would send an empty text instead.
        for (std::size_t i = 0; i < values.size(); ++i)
            pointers_.push_back(values[i].isNull() ? nullptr : texts_[i].constData());
    }
    int count() const { return int(pointers_.size()); }
    const char* const* values() const { return pointers_.data(); }

private:
    // Numbers and dates made in place, without the general text form's strings in between.
    static QByteArray text(const Value& value) {
        switch (value.type()) {
        case ValueType::Null:
            return {};
        case ValueType::Integer:
            return QByteArray::number(qlonglong(value.toInteger()));
        case ValueType::DateTime: {
            char text[DateText::TextCapacity];
            return QByteArray(text, DateText::formatInto(value.toDateTime(), text));
        }
        default:
            return value.toText().toUtf8();
        }
    }

    std::vector<QByteArray> texts_;
    std::vector<const char*> pointers_;
};

// Statements whose count nobody waits for are sent in libpq's pipeline, a few hundred per round trip
// to the server instead of one each: an import over a network would otherwise wait on every row.
class ServerBatch final : public WriteBatch::Engine {
public:
    explicit ServerBatch(const PgConnection& server) : server_(server) { transaction_.emplace(server); }
    // The pipeline is ended first because libpq refuses PQexec in pipeline mode, which the
    // rollback and DEALLOCATE would need. A lost connection took its prepared statements with it,
    // so there is nothing to deallocate.
    ~ServerBatch() override {
        try {
            endPipeline();
        } catch (...) { // rolled back below in any case
        }
        transaction_.reset(); // before the statements are deallocated, which a failed transaction refuses
        for (const QByteArray& name : names_)
            if (server_.isConnected())
                PQclear(PQexec(server_.get(), ("DEALLOCATE " + name).constData()));
    }

    // PQprepare is not allowed in pipeline mode, so queued statements are finished first and their
    // failure is thrown here. No parameter types are given; the server infers them. The name is
    // stored only after success, which keeps the indexes in step and deallocates only what exists.
    int prepare(const QString& sql) override {
        endPipeline();
        static std::atomic<int> prepared = 0; // names are per session; batches may run on any thread
        const QByteArray name = "quorrin_batch_" + QByteArray::number(++prepared);
        checked(PQprepare(server_.get(), name.constData(), withServerPlaceholders(sql).toUtf8().constData(),
                          0, nullptr));
        names_.push_back(name);
        return int(names_.size()) - 1;
    }

    // Waits for the queued statements before its own, so it sees their effects and costs a round
    // trip of its own.
    std::int64_t run(int index, std::span<const Value> values) override {
        endPipeline();
        const ServerTexts texts(values);
        const PgResult result =
            checked(PQexecPrepared(server_.get(), names_.at(std::size_t(index)).constData(), texts.count(),
                                   texts.values(), nullptr, nullptr, 0));
        return result.affectedRows();
    }

    // Every 500th statement ends the pipeline, and the next add opens a new one. Of 1200 adds, 500
    // are settled at the 500th and 500 at the 1000th; the last 200 wait for commit, run or
    // prepare. A failure can thus be thrown by a later call than the add that caused it.
    void add(int index, std::span<const Value> values) override {
        pg_conn* conn = server_.get();
        if (!pipelining_) {
            if (PQenterPipelineMode(conn) != 1)
                throw postgresError(nullptr, conn, server_.server());
            pipelining_ = true;
        }
        // May go out of scope right after sending, as libpq copies the parameters into its own
        // buffer.
        const ServerTexts texts(values);
        if (PQsendQueryPrepared(conn, names_.at(std::size_t(index)).constData(), texts.count(),
                                texts.values(), nullptr, nullptr, 0) != 1)
            throw postgresError(nullptr, conn, server_.server());
        if (++queued_ == kQueuedPerRoundTrip)
            endPipeline();
    }

    // A failure among the queued statements is thrown before the commit is sent, so the batch is
    // not committed in part.
    void commit() override {
        endPipeline();
        transaction_->commit();
    }

private:
    static constexpr int kQueuedPerRoundTrip = 500;

    // Takes ownership of raw before looking at it, so the result is cleared on the throwing path
    // too. A null raw counts as a fatal error.
    PgResult checked(pg_result* raw) const {
        PgResult result(raw);
        const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw postgresError(raw, server_.get(), server_.server());
        return result;
    }

    // Waits for every statement sent; throws the first one's failure (the server skips those after it).
    void endPipeline() {
        if (!pipelining_)
            return;
        pg_conn* conn = server_.get();
        // Cleared before waiting, so that a failure here does not make the destructor end the same
        // pipeline again.
        pipelining_ = false;
        queued_ = 0;
        std::optional<DbError> failure;
        if (PQpipelineSync(conn) != 1)
            failure = postgresError(nullptr, conn, server_.server());
        else
            failure = pipelineResults(conn);
        // Pipeline mode is left before the failure is thrown, since the rollback that follows
        // needs an ordinary connection.
        PQexitPipelineMode(conn);
        if (failure)
            throw *failure;
    }

    // The results up to the pipeline's end; the first failure among them.
    std::optional<DbError> pipelineResults(pg_conn* conn) const {
        std::optional<DbError> failure;
        for (;;) {
            const PgResult result(PQgetResult(conn));
            if (!result.get()) {
                // In pipeline mode a null result only separates statements: two successes arrive
                // as OK, null, OK, null, sync. On a lost connection no sync would come, so the
                // status check is what ends the loop.
                if (PQstatus(conn) == CONNECTION_OK)
                    continue; // the end of one statement's results
                if (!failure)
                    failure = postgresError(nullptr, conn, server_.server());
                break;
            }
            const ExecStatusType status = PQresultStatus(result.get());
            if (status == PGRES_PIPELINE_SYNC)
                break;
            // Statements skipped after a failure arrive as PGRES_PIPELINE_ABORTED, which is passed
            // over, so the error kept is the one that caused them.
            if (status == PGRES_FATAL_ERROR && !failure)
                failure = postgresError(result.get(), conn, server_.server());
        }
        return failure;
    }

    const PgConnection& server_;
    // Optional so that the destructor can end the transaction before it deallocates the
    // statements.
    std::optional<PgTransaction> transaction_;
    std::vector<QByteArray> names_;
    bool pipelining_ = false;
    int queued_ = 0;
};

} // namespace

// The engine keeps using the connection it is given, so the connection must outlive the batch.
WriteBatch::WriteBatch(Connection& connection) {
    if (connection.isServer())
        engine_ = std::make_unique<ServerBatch>(connection.server());
    else
        engine_ = std::make_unique<FileBatch>(connection);
}

WriteBatch::~WriteBatch() = default;

int WriteBatch::prepare(const QString& sql) {
    return engine_->prepare(sql);
}

std::int64_t WriteBatch::run(int statement, std::span<const Value> values) {
    return engine_->run(statement, values);
}

// For statements whose row count is not needed; on a server this spares the wait that run has for
// each one.
void WriteBatch::add(int statement, std::span<const Value> values) {
    engine_->add(statement, values);
}

void WriteBatch::commit() {
    engine_->commit();
}

} // namespace quorrin::data
