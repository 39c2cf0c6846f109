#include "backup/CheckedBackup.h"

#include "backup/BackupChecksum.h"
#include "backup/DurableFiles.h"
#include "backup/StagedFile.h"

#include <QFile>
#include <QFileInfo>

namespace quorrin::app {

void makeCheckedBackup(const QString& databasePath, const QString& targetPath,
                       const BackupProgress& progress) {
    StagedFile copy(targetPath);
    copyDatabaseFile(databasePath, copy.path(), progress);
    syncFile(copy.path());
    const QByteArray sha256 = sha256OfFile(copy.path());
    // A checksum of the file this one replaces would call the new one damaged.
    QFile::remove(checksumPathOf(targetPath));
    copy.commit();
    syncFolder(QFileInfo(targetPath).absolutePath());
    writeChecksum(targetPath, sha256);
}

} // namespace quorrin::app
