/*
 * Judges whether a backup file can be relied on and counts its rows. checkBackup compares the
 * file's hash with the recorded one, then has SQLite check the file's structure and the schema,
 * and turns any data error into a Damaged result. The other checks throw instead. Each opens its
 * own read-only handle, which closes on return or exception.
 */
#include "backup/BackupCheck.h"

#include "backup/BackupChecksum.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "data/Sqlite.h"

#include <QUrl>
#include <chrono>
#include <future>
#include <memory>
#include <sqlite3.h>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {

// sqlite3_close_v2 also accepts a handle with unfinished statements and frees it once the last of
// them is finalized.
struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, CloseDatabase>;

// How often the caller hears of progress while the integrity check runs.
constexpr std::chrono::milliseconds kReportEvery{50};

// Read-only and immutable: no lock, no -wal or -shm beside the file, not a byte of it written.
DatabaseHandle openUnchanged(const QString& path) {
    // Encoding the path keeps its own special characters out of the URI syntax: a question mark in
    // a folder name becomes %3F and does not start the query part.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // Takes ownership before the result is checked, because SQLite usually hands out a handle even
    // when opening fails, and it must still be closed.
    DatabaseHandle db(raw);
    data::check(db.get(), rc, path);
    sqlite3_extended_result_codes(db.get(), 1);
    return db;
}

QString integrityVerdict(sqlite3* db, const QString& path) {
    // The argument 1 stops the check at the first problem. A sound file gives one row, "ok"; no
    // row gives an empty text, which the caller also treats as a failure.
    data::Statement check(db, u"PRAGMA integrity_check(1)"_s, path);
    return check.step()
               ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check.handle(), 0)))
               : QString();
}

// SQLite checks the whole file in one step of its own, so the check runs on a thread of its own while
// this one reports progress; nothing else uses the handle meanwhile.
void runIntegrityCheck(sqlite3* db, const QString& path, const WorkProgress& progress) {
    QString verdict;
    if (!progress) {
        verdict = integrityVerdict(db, path);
    } else {
        // A total of 0 tells the reporter that the amount of work is unknown.
        progress(0, 0);
        // Capturing path by reference is sound because this function does not return before the
        // thread ends: get waits for it, and if progress throws, the future's destructor does.
        auto pending = std::async(std::launch::async, [db, &path] { return integrityVerdict(db, path); });
        while (pending.wait_for(kReportEvery) != std::future_status::ready)
            progress(0, 0);
        // An exception thrown on the worker thread is rethrown here, so callers see the same
        // errors with or without progress.
        verdict = pending.get();
    }
    if (verdict != "ok"_L1)
        throw data::DbError(data::ErrorNumber::NotADatabase,
                            u"文件“%1”没有通过完整性检查：%2"_s.arg(path, verdict));
}

} // namespace

QString stateText(BackupState state) {
    switch (state) {
    case BackupState::Verified:
        return u"已校验"_s;
    case BackupState::Damaged:
        return u"损坏"_s;
    case BackupState::Unchecked:
        break;
    }
    return u"未校验"_s;
}

void checkDatabaseFile(const QString& path, const WorkProgress& progress) {
    const DatabaseHandle db = openUnchanged(path);
    runIntegrityCheck(db.get(), path, progress);
    data::Schema::verify(db.get(), path);
}

BackupCheck checkBackup(const QString& backupPath, const WorkProgress& progress) {
    try {
        const std::optional<QByteArray> written = readChecksum(backupPath);
        // A mismatch settles the matter before SQLite opens the file.
        if (written && sha256OfFile(backupPath, progress) != *written)
            return {BackupState::Damaged,
                    u"备份的内容与备份时记录的 SHA-256 校验值不符，备份之后被改动过。"_s};
        checkDatabaseFile(backupPath, progress);
        // Asked after the database check, so a file without a checksum that fails that check is
        // Damaged, not Unchecked.
        if (!written)
            return {BackupState::Unchecked,
                    u"备份旁边没有校验值文件（%1），无法确认备份之后没有被改动。"_s.arg(
                        checksumPathOf(backupPath))};
        return {BackupState::Verified, {}};
    } catch (const data::DbError& error) {
        return {BackupState::Damaged, error.description()};
    }
}

std::vector<qint64> countRows(const QString& databasePath) {
    const DatabaseHandle db = openUnchanged(databasePath);
    std::vector<qint64> counts;
    // The counts follow the order of Schema::tables(), and readers pair them with table names by
    // position.
    for (const data::Schema::Table& table : data::Schema::tables()) {
        data::Statement count(db.get(), u"SELECT count(*) FROM "_s + data::quoteIdentifier(table.name),
                              databasePath);
        counts.push_back(count.step() ? count.columnInt64(0) : 0);
    }
    return counts;
}

} // namespace quorrin::app
