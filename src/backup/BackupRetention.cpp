#include "backup/BackupRetention.h"

#include "backup/BackupCatalog.h"
#include "backup/BackupCheck.h"
#include "data/DbError.h"

#include <algorithm>

namespace quorrin::app {

QStringList removeBackupsBeyond(const QString& applicationFolder, int keep, const QString& justMade) {
    const std::vector<BackupEntry> backups = listBackups(applicationFolder);
    keep = std::max(keep, 1);
    if (backups.size() <= std::size_t(keep))
        return {};
    // Newest first: the first that passes its check is the newest verified one.
    QString newestVerified;
    for (const BackupEntry& backup : backups) {
        if (backup.name == justMade || checkBackup(backup.path).state == BackupState::Verified) {
            newestVerified = backup.name;
            break;
        }
    }
    QStringList removed;
    for (std::size_t i = std::size_t(keep); i < backups.size(); ++i) {
        if (backups[i].name == newestVerified)
            continue;
        try {
            removeBackup(backups[i]);
            removed << backups[i].name;
        } catch (const data::DbError&) {
            // It stays, and goes next time; the backup just made is sound either way.
        }
    }
    return removed;
}

} // namespace quorrin::app
