#pragma once

// The two ways a window reaches the database: the one shared connection DbConn, on which windows
// keep keyset cursors, and OpenRecordset, which gives a window a private client-side snapshot on a
// connection of its own.

#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Source.h"

#include <QString>
#include <memory>
#include <optional>

namespace quorrin::app {

// The folder that holds the executable, without a trailing separator. Tests point it elsewhere.
QString applicationFolder();
void setApplicationFolder(const QString& folder);

// The conninfo of the PostgreSQL server that the application folder's setting file names; none when
// there is no such file and the program uses the database file under the folder. Throws
// data::DbError when the setting file is not as it must be.
std::optional<QString> serverConninfo();

// The program's connection string: the server's when the setting names one, else the database
// file's under the application folder. Throws data::DbError as serverConninfo() does.
QString connectionString();

// The program-wide shared connection: created on first use, opened by start-up, closed and opened
// again only around a backup.
const std::shared_ptr<data::Connection>& DbConn();

// Opens `recordset` on DbConn as a keyset cursor with the given lock type.
void openOnDbConn(data::Recordset& recordset, const data::Source& source, data::LockType lockType);

// A new connection and a client-side, updatable snapshot of `source` on it. A text source is
// trimmed; the provider's choice between a table name and a SELECT statement is made from the text.
std::unique_ptr<data::Recordset> OpenRecordset(const data::Source& source);
std::unique_ptr<data::Recordset> OpenRecordset(const QString& source);

} // namespace quorrin::app
