#pragma once

#include <QString>
#include <QStringList>

namespace quorrin::app {

// After a successful backup: removes the backups of the folder beyond the newest `keep`, oldest first
// in effect, but never the newest verified one, wherever it stands. `justMade` names a backup that was
// checked as it was made, so it need not be checked again. Returns the names removed; a backup that
// cannot be removed stays, unreported, for the next time.
QStringList removeBackupsBeyond(const QString& applicationFolder, int keep, const QString& justMade = {});

} // namespace quorrin::app
