/*
 * Copies the database into the application folder under a name made from the given time, and
 * returns the copy's path.
 */
#include "import/ImportBackup.h"

#include "DatabaseBackup.h"
#include "OnlineBackup.h"
#include "StagedFile.h"

namespace quorrin::import {

QString backupBeforeImport(const QString& applicationFolder, const QString& databasePath,
                           const QDateTime& localTime, const BackupProgress& progress) {
    const QString target = applicationFolder + u'/' + app::DatabaseBackup::fileName(localTime);
    app::StagedFile copy(target);
    // An empty progress is replaced by a function that does nothing.
    app::copyDatabaseFile(
        databasePath, copy.path(), progress ? progress : [](int, int) {});
    copy.commit();
    return target;
}

} // namespace quorrin::import
