#include "backup/OnlineBackup.h"

#include "backup/DurableFiles.h"
#include "data/DbError.h"
#include "data/Sqlite.h"

#include <QDeadlineTimer>
#include <memory>
#include <sqlite3.h>

namespace quorrin::app {

namespace {

// A backup that ends without finishing is abandoned; its destination keeps whatever it had.
struct AbandonBackup {
    void operator()(sqlite3_backup* backup) const { sqlite3_backup_finish(backup); }
};
using BackupHandle = std::unique_ptr<sqlite3_backup, AbandonBackup>;

constexpr int kRetryPauseMs = 20;

void copyPages(sqlite3* source, sqlite3* copy, const QString& copyPath, const BackupProgress& progress,
               int pagesPerStep) {
    BackupHandle backup(sqlite3_backup_init(copy, "main", source, "main"));
    if (!backup)
        data::throwSqliteError(copy, sqlite3_errcode(copy), copyPath);
    // A step that finds the file locked is tried again for as long as a statement would wait.
    QDeadlineTimer patience(data::DatabaseHandle::DefaultBusyTimeoutMs);
    for (;;) {
        const int rc = sqlite3_backup_step(backup.get(), pagesPerStep);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_OK) {
            patience.setRemainingTime(data::DatabaseHandle::DefaultBusyTimeoutMs);
            const int total = sqlite3_backup_pagecount(backup.get());
            progress(total - sqlite3_backup_remaining(backup.get()), total);
        } else if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !patience.hasExpired()) {
            sqlite3_sleep(kRetryPauseMs);
        } else {
            data::throwSqliteError(copy, rc, copyPath);
        }
    }
    const int total = sqlite3_backup_pagecount(backup.get());
    progress(total, total);
    data::check(copy, sqlite3_backup_finish(backup.release()), copyPath);
}

} // namespace

void copyDatabasePages(const QString& sourcePath, const QString& copyPath, const BackupProgress& progress,
                       int pagesPerStep) {
    const data::DatabaseHandle source(sourcePath, SQLITE_OPEN_READONLY);
    const data::DatabaseHandle copy(copyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The copy is a staged file that nobody reads before it is synced whole: its commit need not wait
    // for the disk.
    data::execute(copy.get(), "PRAGMA synchronous=OFF", copyPath);
    // One read transaction across every step: the copy is one moment of the file, and no step has
    // to start over because another connection wrote in between.
    data::execute(source.get(), "BEGIN; SELECT count(*) FROM sqlite_schema", sourcePath);
    copyPages(source.get(), copy.get(), copyPath, progress, pagesPerStep);
}

void checkDatabaseCopy(const QString& copyPath) {
    // Read-write, so that closing removes the side files that opening a WAL database makes.
    const data::DatabaseHandle copy(copyPath, SQLITE_OPEN_READWRITE);
    if (!data::passesQuickCheck(copy.get(), copyPath))
        throw data::DbError(data::ErrorNumber::NotADatabase,
                            QStringLiteral("备份的副本没有通过完整性检查。"));
}

void copyDatabaseFile(const QString& sourcePath, const QString& copyPath, const BackupProgress& progress,
                      int pagesPerStep) {
    copyDatabasePages(sourcePath, copyPath, progress, pagesPerStep);
    syncFile(copyPath);
    checkDatabaseCopy(copyPath);
}

} // namespace quorrin::app
