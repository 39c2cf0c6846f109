#pragma once

#include "data/DbError.h"
#include "data/Value.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quorrin::data {

// Turns an SQLite result code into the data layer's error, with a Chinese description that names the
// file (and, for a refused row, the table and column).
[[noreturn]] void throwSqliteError(sqlite3* db, int rc, const QString& filePath);
DbError sqliteError(sqlite3* db, int rc, const QString& filePath);

// Throws unless rc is SQLITE_OK, SQLITE_ROW or SQLITE_DONE.
int check(sqlite3* db, int rc, const QString& filePath);

// An open SQLite database, closed by its owner. Not copyable. Extended result codes are on, and a
// statement waits DefaultBusyTimeoutMs for another connection's lock before it fails.
class DatabaseHandle {
public:
    static constexpr int DefaultBusyTimeoutMs = 5000;

    // Opens `path` with SQLite's open flags (SQLITE_OPEN_READWRITE ...) through the VFS named
    // `vfsName` (empty: SQLite's default). Throws DbError naming the file.
    DatabaseHandle(const QString& path, int flags, const QByteArray& vfsName = {});
    DatabaseHandle(const DatabaseHandle&) = delete;
    DatabaseHandle& operator=(const DatabaseHandle&) = delete;
    DatabaseHandle(DatabaseHandle&& other) noexcept;
    DatabaseHandle& operator=(DatabaseHandle&& other) noexcept;
    ~DatabaseHandle(); // closes even with statements left open: SQLite then closes after the last

    sqlite3* get() const { return db_; }
    const QString& path() const { return path_; }
    void setBusyTimeout(int milliseconds);
    // Closes now, and throws DbError (keeping the handle open) while a statement on it is still
    // open: for a caller that must know the file is closed, e.g. before renaming it.
    void close();

private:
    sqlite3* db_ = nullptr;
    QString path_;
};

// SQLite's quick check of the whole file: true when it finds nothing wrong. Throws DbError when the
// file cannot be read at all.
bool passesQuickCheck(sqlite3* db, const QString& filePath);

// A prepared statement, finalized by its owner. Not copyable.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql, const QString& filePath);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    void bind(int index, const Value& value); // 1-based
    void bindInt64(int index, std::int64_t value);
    bool step();  // true while a row is ready
    void reset(); // also clears the bindings
    void run();   // steps to the end

    int columnCount() const;
    QString columnName(int column) const;
    bool columnIsDate(int column) const; // declared DATE or DATETIME
    std::int64_t columnInt64(int column) const;
    QString columnText(int column) const; // a null reads as an empty text
    bool isReadOnly() const;
    sqlite3_stmt* handle() const { return stmt_; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    QString filePath_;
};

// BEGIN IMMEDIATE on construction, so that a writer waits for the file's write lock through the busy
// timeout instead of failing halfway; rolled back on destruction unless committed. Never throws from
// its destructor.
class Transaction {
public:
    Transaction(sqlite3* db, const QString& filePath);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

private:
    sqlite3* db_;
    QString filePath_;
    bool done_ = false;
};

void execute(sqlite3* db, const char* sql, const QString& filePath);
QString quoteIdentifier(const QString& name);

} // namespace quorrin::data
