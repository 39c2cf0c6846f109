#pragma once

#include <QString>

namespace quorrin::data {

// The program's connection string: "Provider=...;Data Source=<file>;Persist Security Info=False".
namespace ConnectionString {

// The string the program uses for the database file under the application folder.
QString forApplicationFolder(const QString& applicationFolder);

// The file named by "Data Source" (key matched ignoring case, value optionally in double quotes),
// with backslashes turned into path separators, except in a leading folder that exists with them
// as part of its name. Empty when the string names no data source.
QString dataSource(const QString& connectionString);

} // namespace ConnectionString
} // namespace quorrin::data
