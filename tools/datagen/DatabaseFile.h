#pragma once

#include "data/Sqlite.h"

#include <QString>

namespace quorrin::tools {

// An existing database file opened to be filled, by the initialiser and the benchmark. Closing it
// folds the write-ahead log back into the file, so that the file alone holds every row and can be
// renamed or copied.
class DatabaseFile {
public:
    explicit DatabaseFile(const QString& path); // throws DbError
    DatabaseFile(const DatabaseFile&) = delete;
    DatabaseFile& operator=(const DatabaseFile&) = delete;
    ~DatabaseFile() = default;

    sqlite3* handle() const { return db_.get(); }
    const QString& path() const { return db_.path(); }

    void close(); // throws DbError when the log cannot be folded back or the file not closed

private:
    data::DatabaseHandle db_;
};

} // namespace quorrin::tools
