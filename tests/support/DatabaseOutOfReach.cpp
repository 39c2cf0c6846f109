/*
 * Takes the test database away from the program by renaming its file or stopping the shared
 * PostgreSQL server, and gives it back through back() or, at the latest, on destruction.
 */
#include "DatabaseOutOfReach.h"

#include "PostgresServer.h"

#include <QFile>
#include <stdexcept>

namespace quorrin::test {

namespace {
QString movedPath(const TestDatabase& db) {
    return db.filePath() + QStringLiteral(".moved");
}
} // namespace

DatabaseOutOfReach::DatabaseOutOfReach(const TestDatabase& db) : db_(db) {
    if (db_.engine() == Engine::Server)
        PostgresServer::shared().stop();
    else if (!QFile::rename(db_.filePath(), movedPath(db_)))
        throw std::runtime_error("cannot move the test database file away");
    away_ = true;
}

DatabaseOutOfReach::~DatabaseOutOfReach() {
    try {
        back();
    } catch (const std::exception&) {
        // The test has failed already; the server goes with the test program.
    }
}

void DatabaseOutOfReach::back() {
    if (!away_)
        return;
    // Cleared before the attempt: if the return fails, back() throws once and the destructor does
    // not try it again.
    away_ = false;
    if (db_.engine() == Engine::Server)
        PostgresServer::shared().start();
    else if (!QFile::rename(movedPath(db_), db_.filePath()))
        throw std::runtime_error("cannot move the test database file back");
}

} // namespace quorrin::test
