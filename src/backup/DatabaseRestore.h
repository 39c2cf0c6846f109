#pragma once

// Bringing a backup back as the database file. The backup is checked in full first, and the database
// as it stands is backed up, so that a restore can itself be undone. The backup's bytes are copied
// beside the database under a temporary name, compared with the checksum, checked, synced, and only
// then renamed over the database: the file is the old database or the whole backup, never a half-copied
// one. Any failure before the rename leaves the database as it was.

#include "backup/BackupCatalog.h"
#include "backup/WorkProgress.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace quorrin::app {

class DatabaseRestore {
public:
    DatabaseRestore(const QString& applicationFolder, const QString& databasePath);

    void setProgress(WorkProgress progress) { progress_ = std::move(progress); }
    // Closes every connection to the database (and what shows it) once everything is ready, just
    // before the file is replaced. Not called when a step before fails.
    void setCloseDatabase(std::function<void()> close) { closeDatabase_ = std::move(close); }

    // Restores `backup`; `now` names the backup of the database as it stands. Returns that backup's name.
    // Throws data::DbError saying which step failed.
    QString restoreFrom(const BackupEntry& backup, const QDateTime& now);

private:
    QString backUpCurrentDatabase(const QDateTime& now);
    void requireNoLogLeft() const;

    QString applicationFolder_;
    QString databasePath_;
    WorkProgress progress_;
    std::function<void()> closeDatabase_;
};

} // namespace quorrin::app
