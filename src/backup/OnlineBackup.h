#pragma once

// A consistent copy of a database file that other connections may be using, made with SQLite's online
// backup: the copy is the file as it stood at one moment, whatever the other connections write
// meanwhile.

#include <QString>
#include <functional>

namespace quorrin::app {

// Pages copied so far and the pages of the whole file, after each step of the copy.
using BackupProgress = std::function<void(int copiedPages, int totalPages)>;

inline constexpr int kBackupPagesPerStep = 256;

// Copies the database `sourcePath` into `copyPath` (an empty or missing file) `pagesPerStep` pages at a
// time, reporting progress after each step, syncs it, and then checks that the copy opens as a sound
// database.
// The source is read through a connection of its own that holds one read transaction from the first
// page to the last, so rows that other connections have not committed, or commit later, are not in
// the copy. Throws data::DbError with a description the user can read.
void copyDatabaseFile(const QString& sourcePath, const QString& copyPath, const BackupProgress& progress,
                      int pagesPerStep = kBackupPagesPerStep);

// The parts of copyDatabaseFile, for a caller that does more work beside the check: the copy of the
// pages alone, left for the caller to sync (syncFile), and the check that the copy opens as a sound
// database, which only reads it.
void copyDatabasePages(const QString& sourcePath, const QString& copyPath, const BackupProgress& progress,
                       int pagesPerStep = kBackupPagesPerStep);
void checkDatabaseCopy(const QString& copyPath);

} // namespace quorrin::app
