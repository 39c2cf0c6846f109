#include "backup/CheckedBackup.h"

#include "backup/BackupChecksum.h"
#include "backup/DurableFiles.h"
#include "backup/StagedFile.h"

#include <QFile>
#include <QFileInfo>
#include <future>
#include <sys/stat.h>

namespace quorrin::app {

namespace {

// What identifies a file's contents cheaply: its size and its modification time to the nanosecond.
struct FileStamp {
    off_t size = -1;
    timespec modified{};
    bool operator==(const FileStamp& other) const {
        return size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileStamp stampOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {status.st_size, status.st_mtim};
}

// The sync to the disk, the integrity check and the digest each take the whole copy once, the last
// two reading it from the system's cache: they run side by side, and together take the time of the
// longest. The check only reads; should the file have changed all the same, it is synced and its
// digest taken again.
// Every part has ended when this returns or throws.
QByteArray syncedCheckedDigest(const QString& copyPath) {
    const FileStamp before = stampOf(copyPath);
    std::future<void> synced = std::async(std::launch::async, [copyPath] { syncFile(copyPath); });
    std::future<QByteArray> digest =
        std::async(std::launch::async, [copyPath] { return sha256OfFile(copyPath); });
    checkDatabaseCopy(copyPath); // on a failure, the futures' ends wait for their work
    synced.get();
    QByteArray sha256 = digest.get();
    if (!(stampOf(copyPath) == before)) {
        syncFile(copyPath);
        sha256 = sha256OfFile(copyPath);
    }
    return sha256;
}

} // namespace

void makeCheckedBackup(const QString& databasePath, const QString& targetPath,
                       const BackupProgress& progress) {
    StagedFile copy(targetPath);
    copyDatabasePages(databasePath, copy.path(), progress);
    const QByteArray sha256 = syncedCheckedDigest(copy.path());
    // A checksum of the file this one replaces would call the new one damaged.
    QFile::remove(checksumPathOf(targetPath));
    copy.commit();
    syncFolder(QFileInfo(targetPath).absolutePath());
    writeChecksum(targetPath, sha256);
}

} // namespace quorrin::app
