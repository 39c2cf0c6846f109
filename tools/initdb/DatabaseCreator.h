#pragma once

#include "DataGenerator.h"

#include <QString>
#include <optional>

namespace quorrin::tools {

struct Administrator {
    QString name;
    QString passwordHash; // PasswordHash::hash of the password, never the password
};

// What a new database file holds besides the empty tables.
struct NewDatabaseContent {
    std::optional<Administrator> administrator;
    bool sample = false;
    SyntheticSize synthetic;
};

// Refuses (ToolError) when a file exists at `target`: an existing database is never replaced.
void requireNoFileAt(const QString& target);

// Writes a complete new database file at `target` or nothing at all: the file is made under a
// temporary name in the same folder and renamed to `target` only when it is complete. Refuses a
// target that exists (ToolError), and raises DbError when the file cannot be written.
void createDatabase(const QString& target, const NewDatabaseContent& content);

} // namespace quorrin::tools
