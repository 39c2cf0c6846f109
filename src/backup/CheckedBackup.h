#pragma once

#include "backup/OnlineBackup.h"

#include <QByteArray>
#include <QString>

namespace quorrin::app {

// The checked path of every backup: an online copy of the database `databasePath` under a temporary
// name beside `targetPath`, checked, synced and renamed into place (replacing a file of that name),
// with its SHA-256 written beside it. A failure leaves no new file behind. Throws data::DbError.
void makeCheckedBackup(const QString& databasePath, const QString& targetPath,
                       const BackupProgress& progress);

} // namespace quorrin::app
