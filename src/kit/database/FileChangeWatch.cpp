#include "kit/database/FileChangeWatch.h"

#include "data/Connection.h"
#include "data/Sqlite.h"
#include "kit/database/Database.h"

namespace quorrin::app {

FileChangeWatch::FileChangeWatch() = default;

FileChangeWatch::~FileChangeWatch() = default;

FileChangeWatch::Version FileChangeWatch::version() {
    if (!connection_) {
        auto connection = std::make_unique<data::Connection>(connectionString());
        connection->open();
        connection_ = std::move(connection);
    }
    data::Statement pragma(connection_->handle(), QStringLiteral("PRAGMA data_version"),
                           connection_->filePath());
    pragma.step();
    return pragma.columnInt64(0);
}

void FileChangeWatch::close() {
    connection_.reset();
}

} // namespace quorrin::app
