#pragma once

#include <QString>

namespace quorrin::app {

// Which database on which server a libpq conninfo reaches, as one text: its host (or host address),
// port and database name, each as libpq would use it, taken from the conninfo, else from the
// environment (PGHOST, PGPORT, PGDATABASE) or libpq's defaults. The user, the password and the other
// options are left out: the same database reached as another user, or by other means, is the same
// database. Empty when libpq cannot read the conninfo.
QString serverDatabaseIdentity(const QString& conninfo);

} // namespace quorrin::app
