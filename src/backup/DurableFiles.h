#pragma once

// Writing files so that a power cut leaves either the old file or the whole new one: the data is
// synced before the rename that gives it its name, and the folder after it.

#include "backup/WorkProgress.h"

#include <QByteArray>
#include <QString>

namespace quorrin::app {

// Writes the file's data to the disk. Throws data::DbError.
void syncFile(const QString& path);
// Writes the folder's entries (a rename into it) to the disk. Throws data::DbError.
void syncFolder(const QString& folder);

// Writes `content` into the existing file at `path` (a staged file), replacing what it held, and
// syncs it. Throws data::DbError.
void writeAndSync(const QString& path, const QByteArray& content);

// Copies the bytes of `sourcePath` into the existing file `targetPath` (a staged file), syncs it, and
// returns the hexadecimal SHA-256 of the bytes written. Throws data::DbError naming the file that failed
// and why (a full disk among them).
QByteArray copyAndSync(const QString& sourcePath, const QString& targetPath, const WorkProgress& progress);

} // namespace quorrin::app
