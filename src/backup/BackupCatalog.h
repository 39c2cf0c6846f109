#pragma once

// The backups of an application folder: every file named "yyyyMMddhhmmss数据库备份.mdb" directly in it,
// newest first by the moment in its name.

#include <QDateTime>
#include <QString>
#include <vector>

namespace quorrin::app {

struct BackupEntry {
    QString name;
    QString path;
    QDateTime time; // the local moment in the name
    qint64 size = 0;
};

bool isBackupName(const QString& name);

std::vector<BackupEntry> listBackups(const QString& applicationFolder);

// The backup of that name in the folder. Only names of the backup pattern are accepted, so a name from
// the command line cannot reach any other file. Throws data::DbError when there is no such backup.
BackupEntry findBackup(const QString& applicationFolder, const QString& name);

// The name of a new backup made at `localTime` that replaces no existing backup: the next free second.
QString unusedBackupName(const QString& applicationFolder, const QDateTime& localTime);
// The same for a server's dump.
QString unusedDumpName(const QString& applicationFolder, const QDateTime& localTime);

// Removes the backup and the checksum beside it; throws data::DbError when the backup stays.
void removeBackup(const BackupEntry& backup);

} // namespace quorrin::app
