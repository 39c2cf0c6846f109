#include "import/backup/ImportBackup.h"

#include "backup/BackupCatalog.h"
#include "backup/BackupSettings.h"
#include "backup/CheckedBackup.h"
#include "backup/DatabaseBackup.h"
#include "backup/ServerBackup.h"

namespace quorrin::import {

QString backupBeforeImport(const QString& applicationFolder, const QString& databasePath,
                           const QDateTime& localTime, const BackupProgress& progress) {
    // Never over an earlier backup: two imports within a second would leave only the state before the
    // second, and the first one's report would name a backup that no longer holds what it says.
    const QString target = applicationFolder + u'/' + app::unusedBackupName(applicationFolder, localTime);
    // The menu's backup path: the import is told to go on only once the copy, its checksum and the
    // folder's entry for it are on the disk, so a power cut after the import cannot leave it without
    // a whole backup.
    app::makeCheckedBackup(
        databasePath, target, progress ? progress : [](int, int) {});
    return target;
}

QString serverBackupBeforeImport(const QString& applicationFolder, const QString& conninfo,
                                 const QDateTime& localTime, const BackupProgress& progress) {
    const QString target = applicationFolder + u'/' + app::unusedDumpName(applicationFolder, localTime);
    const std::chrono::seconds answerLimit(
        app::BackupSettings::loadFor(app::backupSettingsPath()).serverAnswerLimit);
    app::makeServerBackup(conninfo, target, answerLimit, [&progress](qint64, qint64) {
        if (progress)
            progress(0, 0);
    });
    return target;
}

} // namespace quorrin::import
