#pragma once

#include <QString>
#include <QStringList>

namespace quorrin::app {

// A backup that was killed before it took its name leaves its temporary copy (as large as the
// database) and SQLite's log of it in the application folder. Start-up removes them; only one copy of
// the program runs on a folder, so no backup is in progress then. Only names the backup itself makes
// are touched: "yyyyMMddhhmmss数据库备份.mdb." (".dump." for a server's dump) with six letters or
// digits, and their "-journal", "-wal" and "-shm". Returns the names removed.
QStringList removeInterruptedBackups(const QString& applicationFolder);

} // namespace quorrin::app
