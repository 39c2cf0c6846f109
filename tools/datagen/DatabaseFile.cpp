#include "DatabaseFile.h"

#include <sqlite3.h>

namespace quorrin::tools {

DatabaseFile::DatabaseFile(const QString& path) : db_(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX) {
    // Filling inserts index entries all over the index; SQLite's default 2 MB cache would spill and
    // re-read its pages, which makes a million evaluations take twice as long.
    data::execute(db_.get(), "PRAGMA cache_size = -65536", path);
}

void DatabaseFile::close() {
    if (!db_.get())
        return;
    {
        data::Statement checkpoint(db_.get(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), path());
        if (checkpoint.step() && checkpoint.columnInt64(0) != 0)
            data::throwSqliteError(db_.get(), SQLITE_BUSY, path());
    }
    db_.close();
}

} // namespace quorrin::tools
