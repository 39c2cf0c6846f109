#include "backup/CheckedBackup.h"

#include "backup/BackupChecksum.h"
#include "backup/DurableFiles.h"
#include "backup/StagedFile.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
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

// How often the caller hears of progress while the copy is synced, checked and digested.
constexpr std::chrono::milliseconds kReportEvery{50};

// The sync to the disk, the integrity check and the digest each take the whole copy once, the last
// two reading it from the system's cache: they run side by side on threads of their own, and together
// take the time of the longest. Meanwhile the caller hears of progress with no amount known, so that a
// progress dialog on the UI thread keeps the windows painted through seconds of a big file. The check
// only reads; should the file have changed all the same, it is synced and its digest taken again.
// Every part has ended when this returns or throws.
QByteArray syncedCheckedDigest(const QString& copyPath, const BackupProgress& progress) {
    const FileStamp before = stampOf(copyPath);
    std::future<void> synced = std::async(std::launch::async, [copyPath] { syncFile(copyPath); });
    std::future<QByteArray> digest =
        std::async(std::launch::async, [copyPath] { return sha256OfFile(copyPath); });
    std::future<void> checked = std::async(std::launch::async, [copyPath] { checkDatabaseCopy(copyPath); });
    // Each part waited for in turn, a report at every pause: a part that has ended does not pause.
    const auto reportUntilEnded = [&progress](const auto& part) {
        while (part.wait_for(kReportEvery) != std::future_status::ready)
            progress(0, 0);
    };
    progress(0, 0);
    reportUntilEnded(checked);
    reportUntilEnded(synced);
    reportUntilEnded(digest);
    checked.get(); // on a failure, the futures' ends wait for their work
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
    const QByteArray sha256 = syncedCheckedDigest(copy.path(), progress);
    // A checksum of the file this one replaces would call the new one damaged.
    QFile::remove(checksumPathOf(targetPath));
    copy.commit();
    syncFolder(QFileInfo(targetPath).absolutePath());
    writeChecksum(targetPath, sha256);
}

} // namespace quorrin::app
