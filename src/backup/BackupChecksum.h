#pragma once

// The SHA-256 of a backup, written beside it when it is made ("….mdb.sha256", in the form sha256sum
// reads), so that a backup whose bytes changed since can be told from the one that was made.

#include "backup/WorkProgress.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorrin::app {

QString checksumPathOf(const QString& backupPath);

// The hexadecimal SHA-256 of the file's bytes. Throws data::DbError when the file cannot be read.
QByteArray sha256OfFile(const QString& path, const WorkProgress& progress = {});

// Writes `sha256` beside the backup at `backupPath`, durably and readable by the owner only, under
// the backup's final name. Throws data::DbError.
void writeChecksum(const QString& backupPath, const QByteArray& sha256);

// The checksum written beside the backup; none when there is none or it is not a checksum.
std::optional<QByteArray> readChecksum(const QString& backupPath);

} // namespace quorrin::app
