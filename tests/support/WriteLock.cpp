/*
 * Holds a write lock on the test database from a connection of its own, so that a test can see how
 * the program behaves when its writes are blocked. The engine decides which holder is made; both
 * keep a transaction open, and destroying the holder ends it.
 */
#include "WriteLock.h"

#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Postgres.h"
#include "data/Schema.h"

#include <optional>
#include <sqlite3.h>
#include <stdexcept>

namespace quorrin::test {

struct WriteLock::Holder {
    virtual ~Holder() = default;
};

namespace {

class FileLock final : public WriteLock::Holder {
public:
    explicit FileLock(const QString& path) {
        // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first
        // write.
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            // The destructor does not run when the constructor throws, so the handle is closed
            // here.
            sqlite3_close_v2(db_);
            throw std::runtime_error("cannot lock the test database file");
        }
    }
    ~FileLock() override {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
    }

private:
    sqlite3* db_ = nullptr;
};

class ServerLock final : public WriteLock::Holder {
public:
    explicit ServerLock(const QString& conninfo) try : connection_(conninfo) {
        // PostgreSQL accepts LOCK TABLE only inside a transaction and keeps the lock until that
        // ends. EXCLUSIVE mode still lets plain SELECTs through.
        transaction_.emplace(connection_);
        QStringList tables;
        for (const data::Schema::Table& table : data::Schema::tables())
            tables << table.name;
        connection_.execute(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(tables.join(u", ")));
    } catch (const data::DbError& error) {
        throw std::runtime_error("cannot lock the test database: " + error.description().toStdString());
    }

private:
    data::PgConnection connection_;
    // Declared after connection_, so it is destroyed while the connection still exists.
    std::optional<data::PgTransaction> transaction_; // rolled back with the object
};

} // namespace

WriteLock::WriteLock(const TestDatabase& db) {
    if (db.engine() == Engine::Server)
        holder_ = std::make_unique<ServerLock>(data::ConnectionString::server(db.connectionString()));
    else
        holder_ = std::make_unique<FileLock>(db.filePath());
}

WriteLock::~WriteLock() = default;

void WriteLock::release() {
    // Frees the lock before the object goes; a repeated call does nothing.
    holder_.reset();
}

} // namespace quorrin::test
