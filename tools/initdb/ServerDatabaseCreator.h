#pragma once

#include "DatabaseCreator.h"

#include <QString>

namespace quorrin::data {
class PgConnection;
}

namespace quorrin::tools {

// A connection to the server's database named by `conninfo`. When the server wants a password and the
// input is a terminal, it is asked for there (again after a refusal, at most three times); otherwise
// the data layer's refusal stands. A conninfo holding a password is refused: the command line, which
// other users can read, would show it. Throws ToolError or data::DbError.
data::PgConnection connectToServer(const QString& conninfo);

// Refuses (ToolError, naming them) when the connection's schema holds any of the five tables.
void requireNoTablesOn(const data::PgConnection& server);

// Creates the five tables and the first administrator in one transaction: all of it, or, when
// anything fails (another initialiser made a table meanwhile), nothing. Throws ToolError or DbError.
void createServerTables(const data::PgConnection& server, const Administrator& administrator);

} // namespace quorrin::tools
