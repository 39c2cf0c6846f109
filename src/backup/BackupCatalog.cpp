/*
 * Finds, names and removes the backups in an application folder, using the file name as the sole
 * record of when a backup was made. Listing and lookup share one name test, so a file that the
 * list would skip cannot be found by name either. New names come from a search for a free second.
 */
#include "backup/BackupCatalog.h"

#include "backup/BackupChecksum.h"
#include "backup/DatabaseBackup.h"
#include "data/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {
const QRegularExpression& backupPattern() {
    static const QRegularExpression pattern(u"^(\\d{14})数据库备份\\.mdb$"_s);
    return pattern;
}

QDateTime momentOf(const QString& name) {
    return QDateTime::fromString(name.left(14), u"yyyyMMddhhmmss"_s);
}
} // namespace

bool isBackupName(const QString& name) {
    // Fourteen digits are not enough: 20240231120000数据库备份.mdb fits the pattern but is refused, as
    // February has no 31st day.
    return backupPattern().match(name).hasMatch() && momentOf(name).isValid();
}

std::vector<BackupEntry> listBackups(const QString& applicationFolder) {
    const QDir folder(applicationFolder);
    std::vector<BackupEntry> backups;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (isBackupName(file.fileName()))
            backups.push_back(
                {file.fileName(), file.absoluteFilePath(), momentOf(file.fileName()), file.size()});
    }
    // The names sort as their moments do.
    std::sort(backups.begin(), backups.end(),
              [](const BackupEntry& a, const BackupEntry& b) { return a.name > b.name; });
    return backups;
}

BackupEntry findBackup(const QString& applicationFolder, const QString& name) {
    const QFileInfo file(QDir(applicationFolder).filePath(name));
    // The name is tested before the disk is asked, so a name with a path in it is refused whether
    // or not such a file exists.
    if (!isBackupName(name) || !file.isFile())
        throw data::DbError(data::ErrorNumber::FileNotFound,
                            u"文件夹“%1”中没有名为“%2”的备份。"_s.arg(applicationFolder, name));
    return {name, file.absoluteFilePath(), momentOf(name), file.size()};
}

namespace {
// The first name from `nameAt` at `localTime` or a later second that no file in the folder holds.
QString unusedName(const QString& applicationFolder, const QDateTime& localTime,
                   QString (*nameAt)(const QDateTime&)) {
    const QDir folder(applicationFolder);
    QDateTime moment = localTime;
    // With 20240101120000 and 20240101120001 taken, a call for 12:00:00 gives 20240101120002. The
    // name's moment can therefore lie later than the real one.
    while (QFileInfo::exists(folder.filePath(nameAt(moment))))
        moment = moment.addSecs(1);
    return nameAt(moment);
}
} // namespace

QString unusedBackupName(const QString& applicationFolder, const QDateTime& localTime) {
    return unusedName(applicationFolder, localTime, &DatabaseBackup::fileName);
}

QString unusedDumpName(const QString& applicationFolder, const QDateTime& localTime) {
    return unusedName(applicationFolder, localTime, &DatabaseBackup::dumpFileName);
}

void removeBackup(const BackupEntry& backup) {
    // The checksum goes first and its result is ignored. If the backup then cannot be deleted, it
    // stays without a checksum, and checkBackup calls it Unchecked at best. A backup that is
    // already gone counts as removed.
    QFile::remove(checksumPathOf(backup.path));
    if (QFileInfo::exists(backup.path) && !QFile::remove(backup.path))
        throw data::DbError(data::ErrorNumber::AccessDenied, u"无法删除备份“%1”。"_s.arg(backup.path));
}

} // namespace quorrin::app
