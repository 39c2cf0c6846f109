#include "backup/AutomaticBackup.h"

#include "backup/BackupCatalog.h"
#include "backup/BackupRetention.h"
#include "backup/BackupSettings.h"
#include "backup/CheckedBackup.h"
#include "backup/WorkProgressDialog.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "kit/database/Database.h"
#include "kit/services/MessageBox.h"

#include <QDir>

namespace quorrin::app {

using namespace Qt::StringLiterals;

void backUpAtNormalEnd(const QDateTime& now, QWidget* window) {
    const QString database = data::ConnectionString::dataSource(connectionString());
    BackupSettings settings = BackupSettings::loadFor(database);
    if (!settings.backupAtNormalEnd || settings.lastAutomaticBackup == now.date())
        return;
    try {
        const QString name = unusedBackupName(applicationFolder(), now);
        {
            WorkProgressDialog progress(u"正在自动备份数据库……"_s, window);
            const WorkProgress report = progress.reporter();
            makeCheckedBackup(database, QDir(applicationFolder()).filePath(name),
                              [&report](int copied, int total) { report(copied, total); });
        }
        settings.lastAutomaticBackup = now.date();
        settings.saveFor(database);
        removeBackupsBeyond(applicationFolder(), settings.keep, name);
    } catch (const data::DbError& error) {
        showMessage(u"自动备份失败："_s + error.description(), applicationTitle(), MessageIcon::Error);
    }
}

} // namespace quorrin::app
