#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>
#include <vector>

namespace quorrin::test {

// Where the program's database lives in a test: a file, or a database on the test program's own
// PostgreSQL server.
enum class Engine { File, Server };
void PrintTo(Engine engine, std::ostream* out);

// The type of a column in a table a test makes of its own.
enum class ColumnType { Text, DateTime, Integer, Real };
struct TestColumn {
    QString name;
    ColumnType type;
};

// A fresh application folder with DateBase/DateBase.mdb made from the initialiser's schema, or, on
// a server, with a fresh database of the five tables in its place, named by the folder's quorrin.conf.
// Arranges and inspects rows through its own sqlite3 or libpq connection, independent of the recordset layer;
// the SQL it is given is written so that both engines take it.
class TestDatabase {
public:
    // The engine the tests run on: a file, or a server when QUORRIN_TEST_ENGINE is "postgresql".
    static Engine engineUnderTest();
    // Whether the engine can be tested here: the server's programs may be missing.
    static bool isAvailable(Engine engine);

    explicit TestDatabase(Engine engine = engineUnderTest());
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;
    ~TestDatabase();

    Engine engine() const { return engine_; }

    QString applicationFolder() const { return dir_.path(); }
    QString filePath() const { return dir_.path() + QStringLiteral("/DateBase/DateBase.mdb"); }
    QString connectionString() const;
    // How the program's messages name the database: the file's path, or the server.
    QString nameInMessages() const;

    // Runs SQL (several statements allowed) with its own connection; fails the test on error.
    void exec(const QString& sql) const;
    // Rows of a query, every value as text ("NULL" for null).
    std::vector<QStringList> rows(const QString& sql) const;
    QString scalar(const QString& sql) const;
    // The columns of `table` that the program reads and writes, in the table's order and joined by
    // commas, for a SELECT that is to give the same row on both engines: a server's table has its own
    // rowid column at the end, which a file keeps out of sight.
    QString columnsOf(const QString& table) const;
    // Makes a table of the test's own with `columns`, each typed in the engine's words (SQLite's
    // declared types, the server's own), and on a server with the row identity the recordsets read
    // and write by, so that a test's sample holds the same values on both.
    void createTable(const QString& table, const std::vector<TestColumn>& columns) const;
    // Adds a row of 员工档案 without its required 性别, written past the table's rule: the file's pages
    // are sound, its content is not, and SQLite's integrity checks say so. Only on a file.
    void addRowBreakingATableRule() const;

private:
    Engine engine_;
    QTemporaryDir dir_;
    QString serverDatabase_;
};

// A text as an SQL string literal, its apostrophes doubled, for the statements a test writes.
QString sqlQuoted(const QString& text);

// For a test of what only a database file has (its pages and side files, SQLite itself): skipped
// when the tests run on a server.
#define QUORRIN_SKIP_UNLESS_FILE(db)                                                                         \
    if ((db).engine() == ::quorrin::test::Engine::Server)                                                    \
    GTEST_SKIP() << "this test is about the database file: skipped on a server"

} // namespace quorrin::test
