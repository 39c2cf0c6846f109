#include "DatabaseFile.h"

#include "data/Connection.h"
#include "data/Sqlite.h"
#include <sqlite3.h>

namespace quorrin::tools {

void DatabaseFile::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

DatabaseFile::DatabaseFile(const QString& path) : path_(path) {
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(db);
    if (rc != SQLITE_OK)
        data::throwSqliteError(db, rc, path_);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, data::Connection::DefaultBusyTimeoutMs);
    // Filling inserts index entries all over the index; SQLite's default 2 MB cache would spill and
    // re-read its pages, which makes a million evaluations take twice as long.
    data::execute(db, "PRAGMA cache_size = -65536", path_);
}

void DatabaseFile::close() {
    if (!db_)
        return;
    {
        data::Statement checkpoint(db_.get(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), path_);
        if (checkpoint.step() && checkpoint.columnInt64(0) != 0)
            data::throwSqliteError(db_.get(), SQLITE_BUSY, path_);
    }
    const int rc = sqlite3_close(db_.get());
    if (rc != SQLITE_OK)
        data::throwSqliteError(db_.get(), rc, path_);
    db_.release();
}

} // namespace quorrin::tools
