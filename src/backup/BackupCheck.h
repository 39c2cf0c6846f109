#pragma once

// The full check of a backup: its bytes against the SHA-256 written beside it when it was made, SQLite's
// full integrity check, and the five tables with their columns in order.

#include "backup/WorkProgress.h"

#include <QString>
#include <vector>

namespace quorrin::app {

enum class BackupState {
    Unchecked, // not checked yet, or made before checksums were written beside backups
    Verified,
    Damaged,
};

struct BackupCheck {
    BackupState state = BackupState::Unchecked;
    QString reason; // why it is not verified, for the user
};

// "已校验", "未校验", "损坏".
QString stateText(BackupState state);

BackupCheck checkBackup(const QString& backupPath, const WorkProgress& progress = {});

// Integrity check and the tables' columns of a database file, opened without changing a byte of it.
// Throws data::DbError saying what is wrong.
void checkDatabaseFile(const QString& path, const WorkProgress& progress = {});

// The rows of each of the five tables, in their order. Throws data::DbError.
std::vector<qint64> countRows(const QString& databasePath);

} // namespace quorrin::app
