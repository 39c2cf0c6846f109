#include "backup/DatabaseRestore.h"

#include "backup/BackupCheck.h"
#include "backup/BackupChecksum.h"
#include "backup/CheckedBackup.h"
#include "backup/DurableFiles.h"
#include "backup/StagedFile.h"
#include "data/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorrin::app {

using namespace Qt::StringLiterals;

DatabaseRestore::DatabaseRestore(const QString& applicationFolder, const QString& databasePath)
    : applicationFolder_(applicationFolder), databasePath_(databasePath) {}

QString DatabaseRestore::restoreFrom(const BackupEntry& backup, const QDateTime& now) {
    const BackupCheck check = checkBackup(backup.path, progress_);
    if (check.state != BackupState::Verified)
        throw data::DbError(data::ErrorNumber::NotADatabase,
                            u"备份“%1”未通过校验：%2"_s.arg(backup.name, check.reason));
    const QString safetyBackup = backUpCurrentDatabase(now);

    StagedFile staged(databasePath_);
    if (copyAndSync(backup.path, staged.path(), progress_) != readChecksum(backup.path))
        throw data::DbError(data::ErrorNumber::NotADatabase,
                            u"备份“%1”在恢复过程中被改动，没有恢复。"_s.arg(backup.name));
    checkDatabaseFile(staged.path(), progress_);
    QFile::setPermissions(staged.path(), QFile::ReadOwner | QFile::WriteOwner);

    if (closeDatabase_)
        closeDatabase_();
    requireNoLogLeft();
    staged.commit();
    try {
        syncFolder(QFileInfo(databasePath_).absolutePath());
    } catch (const data::DbError&) {
        // The backup is in place already: saying that the database stayed as it was would be false.
        // Only a power cut in the next moments could still bring the old file back.
    }
    return safetyBackup;
}

QString DatabaseRestore::backUpCurrentDatabase(const QDateTime& now) {
    const QString name = unusedBackupName(applicationFolder_, now);
    makeCheckedBackup(databasePath_, QDir(applicationFolder_).filePath(name), [this](int copied, int total) {
        if (progress_)
            progress_(copied, total);
    });
    return name;
}

void DatabaseRestore::requireNoLogLeft() const {
    // Closing the last connection folds the log into the file and removes it. A log that stays belongs
    // to a connection still open elsewhere, and SQLite would lay it over the restored file.
    const QFileInfo log(databasePath_ + u"-wal"_s);
    if (log.exists() && log.size() > 0)
        throw data::DbError(
            data::ErrorNumber::DatabaseLocked,
            u"数据库文件“%1”仍被其他程序打开（有未写回的日志“%2”），没有恢复。请关闭使用它的程序后再试。"_s
                .arg(databasePath_, log.filePath()));
}

} // namespace quorrin::app
