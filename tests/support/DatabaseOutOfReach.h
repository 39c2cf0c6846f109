#pragma once

#include "TestDatabase.h"

#include <QString>

namespace quorrin::test {

// The database out of the program's reach while the object lives, or until back(): the file moved
// away (what is open reads on, a new open fails), or the tests' server stopped (every connection is
// cut, and a new one is refused until it runs again).
class DatabaseOutOfReach {
public:
    explicit DatabaseOutOfReach(const TestDatabase& db); // throws std::runtime_error
    DatabaseOutOfReach(const DatabaseOutOfReach&) = delete;
    DatabaseOutOfReach& operator=(const DatabaseOutOfReach&) = delete;
    ~DatabaseOutOfReach();

    void back();
    // How the program's messages name the database: the file's path, or the server.
    QString name() const { return db_.nameInMessages(); }

private:
    const TestDatabase& db_;
    bool away_ = false;
};

} // namespace quorrin::test
