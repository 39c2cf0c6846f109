#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace quorrin::import {

// Pages copied so far and the pages of the whole file.
using BackupProgress = std::function<void(int copiedPages, int totalPages)>;

// The backup that precedes an import: the checked online copy of the database file `databasePath`
// into `applicationFolder`, named as the menu's backup names it from `localTime` (the next free second
// when that name is taken) and made as "数据库备份" makes it: checked, synced, with its SHA-256 beside
// it and the folder synced. Returns the backup's path. Throws data::DbError when the backup could not
// be made and checked; the import must not write then.
QString backupBeforeImport(const QString& applicationFolder, const QString& databasePath,
                           const QDateTime& localTime = QDateTime::currentDateTime(),
                           const BackupProgress& progress = {});

// The same before an import into a database on a server: its dump, checked as "数据库备份" checks it,
// under the name that command gives it, within the time limit of the backup settings. Throws
// data::DbError, and leaves no backup file, when it fails.
QString serverBackupBeforeImport(const QString& applicationFolder, const QString& conninfo,
                                 const QDateTime& localTime = QDateTime::currentDateTime(),
                                 const BackupProgress& progress = {});

} // namespace quorrin::import
