#pragma once

#include <QString>
#include <QStringList>

namespace quorrin::app {

// A restore, a checksum or a settings file that was killed before it took its name leaves its
// temporary file: "DateBase.mdb." or "备份设置.conf." with six letters or digits beside the database, or
// "….mdb.sha256." with six in the application folder. Start-up removes them; only one copy of the
// program runs on a folder, so none is being written then. Returns the names removed.
QStringList removeInterruptedRestores(const QString& applicationFolder, const QString& databaseFile);

} // namespace quorrin::app
