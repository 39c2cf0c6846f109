#pragma once

#include "TestDatabase.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>
#include <vector>

namespace quorrin::test {

// Where the program's database lives in a test: a file of its own, or a database of its own on the
// test program's PostgreSQL server.
enum class Engine { File, Server };
void PrintTo(Engine engine, std::ostream* out);

// A fresh database with the five empty tables on either engine. Arranges and inspects rows through a
// handle of its own (sqlite3 or libpq), independent of the recordset layer; the SQL it is given is
// written so that both engines take it.
class EngineDatabase {
public:
    // Whether the engine can be tested here: the server's programs may be missing.
    static bool isAvailable(Engine engine);
    explicit EngineDatabase(Engine engine);
    EngineDatabase(const EngineDatabase&) = delete;
    EngineDatabase& operator=(const EngineDatabase&) = delete;
    ~EngineDatabase();

    Engine engine() const { return engine_; }
    QString connectionString() const;
    void exec(const QString& sql) const;
    std::vector<QStringList> rows(const QString& sql) const;
    QString scalar(const QString& sql) const;

private:
    Engine engine_;
    std::unique_ptr<TestDatabase> file_;
    QString database_;
};

} // namespace quorrin::test
