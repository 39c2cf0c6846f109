#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct sqlite3;

namespace quorrin::data {

class Connection;
class PgConnection;

// The database file's format: five tables whose column order is part of the format.
namespace Schema {

struct Table {
    QString name;
    QStringList columns; // in ordinal order
};

const std::vector<Table>& tables();

// The SQL that creates an empty database; docs/database-format.md holds the same text.
const char* creationSql();

// The same five tables on a PostgreSQL server: codes and names in case-insensitive citext columns,
// dates as timestamps, and a hidden "rowid" identity column last in each table, which the recordset
// uses as SQLite's rowid. Each commit that changes a table notifies the channel ChangeChannel.
const char* postgresCreationSql();
inline constexpr const char* ChangeChannel = "quorrin_changes";

// Creates a new database file with the five empty tables; refuses a path where a file exists.
// Only the initialiser and the tests create files: the program itself opens existing ones.
void createDatabaseFile(const QString& path);

// Checks that the file holds the five tables with their columns in order; throws DbError naming
// the file, the table or the column that differs. The table rules are not compared, so a file made
// before the list tables were given theirs opens as well, with its rows as they are.
void verify(Connection& connection);
// The same for a file open on its own handle, such as a backup; `file` names it in the message.
void verify(sqlite3* db, const QString& file);
// The same on a server, where each table's row identity follows its columns.
void verifyOnServer(const PgConnection& server);

// SQLite's quick check of every page; throws DbError naming the file when it fails. It reads the whole
// file: start-up runs it in the background. Nothing to do on a server.
void quickCheck(Connection& connection);

// quickCheck(), then verify(): a damaged file is refused before anything works on it.
void verifyIntegrity(Connection& connection);

} // namespace Schema
} // namespace quorrin::data
