/*
 * Gives a number that callers compare with an earlier one to learn of changes: a count of notices
 * on a server, SQLite's data version on a file.
 */
#include "kit/database/FileChangeWatch.h"

#include "data/Connection.h"
#include "data/Postgres.h"
#include "data/Sqlite.h"
#include "kit/database/Database.h"

namespace quorrin::app {

FileChangeWatch::FileChangeWatch() = default;

FileChangeWatch::~FileChangeWatch() = default;

FileChangeWatch::Version FileChangeWatch::version() {
    if (!connection_) {
        auto connection = std::make_unique<data::Connection>(connectionString());
        connection->open();
        // Stored only once it is open, so a failed open is tried afresh by the next call.
        connection_ = std::move(connection);
        if (connection_->isServer())
            notices_ = std::make_unique<data::ChangeNotices>(connection_->server());
    }
    if (notices_)
        return notices_->count();
    // SQLite's value is comparable only with others from the same connection, so numbers from
    // before a close() say nothing about later ones.
    data::Statement pragma(connection_->handle(), QStringLiteral("PRAGMA data_version"),
                           connection_->filePath());
    pragma.step();
    return pragma.columnInt64(0);
}

void FileChangeWatch::close() {
    // The notices were built on the connection's server, so they go first.
    notices_.reset();
    connection_.reset();
}

} // namespace quorrin::app
