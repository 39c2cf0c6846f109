/*
 * Gives a test its own application folder and a database for it, either an SQLite file or a
 * numbered database on the shared PostgreSQL server. The constructor picks the engine once, and
 * the other methods branch on it. Everything that arranges or reads data ends in exec() or rows(),
 * which open a new SQLite connection per call or pass the SQL to the server. Failures surface as
 * std::runtime_error on the file side.
 */
#include "TestDatabase.h"

#include "PostgresServer.h"
#include "data/ConnectionString.h"
#include "data/Postgres.h"
#include "data/Schema.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace quorrin::test {

namespace {
using Handle = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;

// Opens without the create flag, so a missing file is an error instead of a new empty database.
Handle openFile(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must be closed;
        // closing null is harmless.
        sqlite3_close_v2(db);
        throw std::runtime_error("cannot open test database");
    }
    // Waits up to 5000 ms for a lock held by another connection, such as the program's, before a
    // statement fails as busy.
    sqlite3_busy_timeout(db, 5000);
    return Handle(db, &sqlite3_close_v2);
}
} // namespace

void PrintTo(Engine engine, std::ostream* out) {
    *out << (engine == Engine::File ? "File" : "Server");
}

Engine TestDatabase::engineUnderTest() {
    // An unset variable or any other spelling, even "PostgreSQL", selects the file.
    return qgetenv("QUORRIN_TEST_ENGINE") == "postgresql" ? Engine::Server : Engine::File;
}

bool TestDatabase::isAvailable(Engine engine) {
    return engine == Engine::File || PostgresServer::isAvailable();
}

TestDatabase::TestDatabase(Engine engine) : engine_(engine) {
    if (!dir_.isValid() || !QDir(dir_.path()).mkpath(QStringLiteral("DateBase")))
        throw std::runtime_error("cannot make a temporary folder");
    if (engine_ == Engine::File) {
        data::Schema::createDatabaseFile(filePath());
        return;
    }
    // Counts over the whole process, so databases get the names test_1, test_2 and so on, and two
    // that are alive together never share one.
    static int next = 0;
    serverDatabase_ = QStringLiteral("test_%1").arg(++next);
    PostgresServer::shared().createDatabase(serverDatabase_);
    // The setting that names the server in place of the file, for the program started on this folder.
    QFile setting(dir_.filePath(QStringLiteral("quorrin.conf")));
    if (!setting.open(QIODevice::WriteOnly) ||
        setting.write("server = " + PostgresServer::shared().conninfo(serverDatabase_).toUtf8() + "\n") < 0)
        throw std::runtime_error("cannot write the test folder's setting");
}

TestDatabase::~TestDatabase() {
    // Empty for the file engine, whose data goes with the temporary folder.
    if (serverDatabase_.isEmpty())
        return;
    try {
        PostgresServer::shared().dropDatabase(serverDatabase_);
    } catch (const std::exception&) {
        // The server goes at the end of the test program anyway, with every database on it.
    }
}

QString TestDatabase::connectionString() const {
    if (engine_ == Engine::Server)
        return data::ConnectionString::forServer(PostgresServer::shared().conninfo(serverDatabase_));
    return data::ConnectionString::forApplicationFolder(applicationFolder());
}

QString TestDatabase::nameInMessages() const {
    if (engine_ == Engine::Server)
        return data::describeServer(PostgresServer::shared().conninfo(serverDatabase_));
    return filePath();
}

void TestDatabase::exec(const QString& sql) const {
    if (engine_ == Engine::Server) {
        PostgresServer::shared().exec(serverDatabase_, sql);
        return;
    }
    Handle db = openFile(filePath());
    char* error = nullptr;
    if (sqlite3_exec(db.get(), sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied before sqlite3_free() releases the buffer that error points to.
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("test SQL failed: " + message);
    }
}

std::vector<QStringList> TestDatabase::rows(const QString& sql) const {
    if (engine_ == Engine::Server)
        return PostgresServer::shared().rows(serverDatabase_, sql);
    Handle db = openFile(filePath());
    sqlite3_stmt* raw = nullptr;
    // Compiles the first statement only; several statements in one string are for exec().
    if (sqlite3_prepare_v2(db.get(), sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("test query failed: ") + sqlite3_errmsg(db.get()));
    // Declared after db, so the statement is finalized before its connection is closed.
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
    std::vector<QStringList> result;
    while (sqlite3_step(raw) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(raw); ++i)
            row << (sqlite3_column_type(raw, i) == SQLITE_NULL
                        ? QStringLiteral("NULL")
                        : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, i))));
        result.push_back(row);
    }
    return result;
}

void TestDatabase::addRowBreakingATableRule() const {
    if (engine_ == Engine::Server)
        throw std::runtime_error("a row past the table's rules can only be written into a file");
    // The rule is taken out of the stored schema for the insert and put back after it; each step on a
    // connection of its own, which reads the schema as it then stands.
    const QString required = QStringLiteral("性别 TEXT COLLATE NOCASE NOT NULL");
    const QString optional = QStringLiteral("性别 TEXT COLLATE NOCASE");
    const QString rewrite = QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = "
                                           "replace(sql, '%1', '%2') WHERE name = '员工档案'");
    exec(rewrite.arg(required, optional));
    exec(QStringLiteral(
        "INSERT INTO 员工档案 (员工编号, 婚姻状况, 所在部门, 职称) VALUES ('A1', '已婚', '营业部', '柜员')"));
    // The optional text is the beginning of the required one, so this must run exactly once after
    // the first rewrite. A second run would find it again inside the restored definition and
    // produce NOT NULL NOT NULL.
    exec(rewrite.arg(optional, required));
}

// Names go into the SQL unquoted, so they must be plain identifiers. For a table t with an Integer
// column n, a file gets CREATE TABLE t (n INTEGER), while a server gets n bigint followed by the
// rowid column. SQLite supplies its rowid by itself, so none is declared there.
void TestDatabase::createTable(const QString& table, const std::vector<TestColumn>& columns) const {
    const bool server = engine_ == Engine::Server;
    QStringList definitions;
    for (const TestColumn& column : columns) {
        QString type;
        switch (column.type) {
        case ColumnType::Text:
            type = server ? QStringLiteral("text") : QStringLiteral("TEXT");
            break;
        case ColumnType::DateTime:
            // Precision 0 keeps whole seconds; the server rounds fractions away.
            type = server ? QStringLiteral("timestamp(0)") : QStringLiteral("DATETIME");
            break;
        case ColumnType::Integer:
            type = server ? QStringLiteral("bigint") : QStringLiteral("INTEGER");
            break;
        case ColumnType::Real:
            type = server ? QStringLiteral("double precision") : QStringLiteral("REAL");
            break;
        }
        definitions << column.name + QLatin1Char(' ') + type;
    }
    if (server)
        definitions << QStringLiteral("rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
    exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, definitions.join(QStringLiteral(", "))));
}

QString TestDatabase::columnsOf(const QString& table) const {
    const QString query =
        engine_ == Engine::Server
            ? QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_name = '%1' "
                             "AND column_name <> 'rowid' ORDER BY ordinal_position")
            : QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid");
    QStringList columns;
    for (const QStringList& row : rows(query.arg(table)))
        columns << row.front();
    if (columns.isEmpty())
        throw std::runtime_error("no such table in the test database");
    return columns.join(QStringLiteral(", "));
}

// The first value of the first row. No row gives a null QString, whereas an SQL null gives the
// text NULL from rows(), so a test can tell the two apart.
QString TestDatabase::scalar(const QString& sql) const {
    const auto result = rows(sql);
    return result.empty() || result.front().isEmpty() ? QString() : result.front().front();
}

QString sqlQuoted(const QString& text) {
    // replace() changes its string in place, hence the copy. For example, O'Neil becomes
    // 'O''Neil'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

} // namespace quorrin::test
