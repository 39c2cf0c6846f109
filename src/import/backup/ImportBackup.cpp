#include "import/backup/ImportBackup.h"

#include "backup/DatabaseBackup.h"
#include "backup/OnlineBackup.h"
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

} // namespace quorrin::import
