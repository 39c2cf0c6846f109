#pragma once

#include <QString>

namespace quorrin::data {

// The program's connection string: "Provider=...;Data Source=<file>;Persist Security Info=False" for
// the database file, "Provider=PostgreSQL;Server=\"<libpq connection string>\"" for a server.
namespace ConnectionString {

// The string the program uses for the database file under the application folder.
QString forApplicationFolder(const QString& applicationFolder);

// The file named by "Data Source" (key matched ignoring case, value optionally in double quotes),
// with backslashes turned into path separators, except in a leading folder that exists with them
// as part of its name. Empty when the string names no data source.
QString dataSource(const QString& connectionString);

// The string for a PostgreSQL server named by a libpq connection string (host, port, dbname, user ...).
QString forServer(const QString& conninfo);

// The libpq connection string named by "Server"; empty for a file's string.
QString server(const QString& connectionString);

} // namespace ConnectionString
} // namespace quorrin::data
