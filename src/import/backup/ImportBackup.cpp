#include "import/backup/ImportBackup.h"

#include "backup/BackupSettings.h"
#include "backup/DatabaseBackup.h"
#include "backup/OnlineBackup.h"
#include "backup/ServerBackup.h"
#include "backup/StagedFile.h"

namespace quorrin::import {

QString backupBeforeImport(const QString& applicationFolder, const QString& databasePath,
                           const QDateTime& localTime, const BackupProgress& progress) {
    const QString target = applicationFolder + u'/' + app::DatabaseBackup::fileName(localTime);
    app::StagedFile copy(target);
    app::copyDatabaseFile(
        databasePath, copy.path(), progress ? progress : [](int, int) {});
    copy.commit();
    return target;
}

QString serverBackupBeforeImport(const QString& applicationFolder, const QString& conninfo,
                                 const QDateTime& localTime, const BackupProgress& progress) {
    const QString target = applicationFolder + u'/' + app::DatabaseBackup::dumpFileName(localTime);
    const std::chrono::seconds answerLimit(
        app::BackupSettings::loadFor(app::backupSettingsPath()).serverAnswerLimit);
    app::makeServerBackup(conninfo, target, answerLimit, [&progress](qint64, qint64) {
        if (progress)
            progress(0, 0);
    });
    return target;
}

} // namespace quorrin::import
