#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace quorrin::test {

// A PostgreSQL server of the tests' own: a cluster made by initdb in a temporary folder, listening
// only on a Unix socket in that folder (no TCP), stopped and removed with the object. Run as root (as
// in CI), the server runs as the unprivileged user nobody, since initdb refuses root.
//
// The superuser "quorrin" connects without a password; every other role must give its password.
class PostgresServer {
public:
    // The server programs of Debian's postgresql-15.
    static QString programFolder();
    // Whether the server programs are installed; tests on the server are skipped without them.
    static bool isAvailable();
    // The one server of the test program, started on first use and stopped at its end. Throws
    // std::runtime_error when it cannot be started.
    static PostgresServer& shared();

    PostgresServer(); // initdb and start; throws std::runtime_error with the programs' output
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;
    ~PostgresServer();

    QString socketFolder() const { return folder_; }
    static QString superUser() { return QStringLiteral("quorrin"); }
    // The libpq connection string of database `database` on this server, as `user`.
    QString conninfo(const QString& database, const QString& user = superUser()) const;

    // A new database with the program's five tables; throws when the name is taken.
    void createDatabase(const QString& name) const;
    // A new database without tables, for the initialiser's tests.
    void createEmptyDatabase(const QString& name) const;
    void dropDatabase(const QString& name) const;
    // A login role that must give `password`, allowed to use and change database `database`.
    void createRole(const QString& name, const QString& password, const QString& database) const;

    // Runs SQL (several statements allowed) on `database` with a connection of its own, as the
    // superuser; throws std::runtime_error on error.
    void exec(const QString& database, const QString& sql) const;
    // Rows of a query, every value as text ("NULL" for null).
    std::vector<QStringList> rows(const QString& database, const QString& sql) const;

    // Stops the server (connections are cut) and starts it again on the same folder, for the tests
    // of a server restarted under the program.
    void stop();
    void start();
    bool isRunning() const { return running_; }

private:
    void run(const QStringList& arguments) const;
    void watchOverServer();
    void execute(const QString& database, const QByteArray& sql) const;

    QString folder_;
    bool running_ = false;
    mutable bool schemaTemplateMade_ = false;
    int watchPipe_ = -1; // its closing, however the program ends, stops the server
    pid_t watcher_ = 0;
};

} // namespace quorrin::test
